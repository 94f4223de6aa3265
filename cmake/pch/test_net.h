// Precompiled for the test programs that speak HTTP or WebSocket (cmake/quarzel_pch.cmake).
#pragma once

#include "cmake/pch/net.h"

#include <gtest/gtest.h>
