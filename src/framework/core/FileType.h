// A document file type that the application declares.
#pragma once

#include <string>

namespace fw {

struct FileType {
  std::string Name;
  std::string Extensions;
  std::string MacType;
  std::string MacCreator;
};

}  // namespace fw
