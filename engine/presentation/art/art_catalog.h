#pragma once

#include <string>
#include <vector>

#include "platform/engine/picture.h"

namespace quarzel::art {

// Every generated picture once, under a file-friendly name ("tile-light-1-03" ...), for
// previews and checks that look at all of them.
struct NamedPicture {
  std::string fileName;
  Picture picture;
};

std::vector<NamedPicture> AllGeneratedPictures();

}  // namespace quarzel::art
