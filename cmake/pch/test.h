// Precompiled for the test sources (cmake/quarzel_pch.cmake).
#pragma once

#include "cmake/pch/json.h"

#include <gtest/gtest.h>
