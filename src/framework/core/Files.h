// File items and resource forks.
//
// On Linux a file's "resource fork" is the file's own data in the classic
// resource-file layout (see ResourceLayout.h). A file that is not a whole,
// consistent resource file has no resource fork.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Media.h"
#include "ResourceFile.h"

namespace fw {

class ResourceFork {
 public:
  explicit ResourceFork(ResourceFile file);
  ~ResourceFork();
  ResourceFork(const ResourceFork&) = delete;
  ResourceFork& operator=(const ResourceFork&) = delete;

  // The whole data of the resource as text; empty when it is missing.
  std::string GetResource(const std::string& type, int id) const;
  // nil when missing (or when the fork has been closed).
  Picture GetPicture(int id) const;
  Sound GetSound(int id) const;
  // Whether the fork lists a resource of that type and ID, even one whose
  // data cannot be read (its length runs past the data area, or the file has
  // shrunk since it was opened).
  bool lists(std::uint32_t type, int id) const;
  // Whether it lists that resource and can give its data, as far as can be
  // told without reading the data (its length fits the data area).
  bool readable(std::uint32_t type, int id) const;
  // Releases the file's data; pictures and sounds read from it stay valid.
  void Close();
  bool isOpen() const { return file_.has_value(); }
  // Leaves this fork out of the runtime's count of open forks (the
  // application's own resources stay open for the whole run).
  void keepOpen();

 private:
  std::optional<ResourceFile> file_;
  bool counted_ = true;
};

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

class FolderItem {
 public:
  explicit FolderItem(std::filesystem::path path) : path_(std::move(path)) {}

  // The item of that name inside this folder, or nil when the folder has no
  // entry of that name (or this item is not a folder).
  FolderItemPtr Child(const std::string& name) const;
  // True when the item can be reached: an entry whose target is missing (a
  // dangling link) exists as an item but does not exist as a file.
  bool Exists() const;
  // The file's resources, or nil when it has none (not a resource file,
  // unreadable, or a folder).
  std::shared_ptr<ResourceFork> OpenResourceFork() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The item of that name in the folder that holds the application, or nil.
// Only path mode 0 (relative to the application's folder) is supported.
FolderItemPtr GetFolderItem(const std::string& name, int pathMode = 0);

}  // namespace fw
