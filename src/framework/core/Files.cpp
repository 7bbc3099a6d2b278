/*
 * Maps file items and resource forks onto the filesystem. GetFolderItem resolves a name in the
 * application's folder, Child walks one plain name down, and OpenResourceFork wraps a parsed
 * ResourceFile. Each fork counts itself open with the runtime and uncounts once on Close, unless
 * keepOpen has already uncounted it.
 */
#include "Files.h"

#include <system_error>

#include "ResourceLayout.h"
#include "Runtime.h"

namespace fw {

namespace fs = std::filesystem;

ResourceFork::ResourceFork(ResourceFile file) : file_(std::move(file)) {
  if (Runtime::exists()) Runtime::current().forkOpened();
}

ResourceFork::~ResourceFork() { Close(); }

void ResourceFork::Close() {
  // A second Close, or the destructor's after an explicit one, finds file_ empty and does nothing,
  // so the count drops only once.
  if (!file_) return;
  file_.reset();
  if (counted_ && Runtime::exists()) Runtime::current().forkClosed();
}

void ResourceFork::keepOpen() {
  // Uncounts only if still counted and open; a later Close then skips forkClosed because counted_
  // is false.
  if (counted_ && file_ && Runtime::exists()) Runtime::current().forkClosed();
  counted_ = false;
}

namespace {
// IDs must fit int16_t before the casts below; 40000 would otherwise wrap to -25536.
bool validId(int id) { return id >= -32768 && id <= 32767; }
}  // namespace

std::string ResourceFork::GetResource(const std::string& type, int id) const {
  // Types are four-character codes; any other length gives empty text, as does a missing resource.
  if (!file_ || type.size() != 4 || !validId(id)) return {};
  auto data = file_->read(rsrc::fourCC(type), std::int16_t(id));
  if (!data) return {};
  return std::string(data->begin(), data->end());
}

Picture ResourceFork::GetPicture(int id) const {
  if (!file_ || !validId(id)) return nullptr;
  auto data = file_->read(rsrc::kTypePicture, std::int16_t(id));
  if (!data) return nullptr;
  return makePicture(std::move(*data), id);
}

bool ResourceFork::lists(std::uint32_t type, int id) const {
  return file_ && validId(id) && file_->contains(type, std::int16_t(id));
}

bool ResourceFork::readable(std::uint32_t type, int id) const {
  return file_ && validId(id) && file_->readable(type, std::int16_t(id));
}

Sound ResourceFork::GetSound(int id) const {
  if (!file_ || !validId(id)) return Sound();
  auto data = file_->read(rsrc::kTypeSound, std::int16_t(id));
  if (!data) return Sound();
  auto sound = std::make_shared<SoundData>();
  sound->bytes = std::move(*data);
  sound->id = id;
  return Sound(std::move(sound));
}

FolderItemPtr FolderItem::Child(const std::string& name) const {
  // A child is a plain name inside this folder, never a way out of it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  std::error_code ec;
  if (!fs::is_directory(path_, ec)) return nullptr;
  fs::path child = path_ / name;
  // symlink_status is used instead of status, so a dangling link still yields an item, for which
  // Exists then reports false.
  auto status = fs::symlink_status(child, ec);
  if (ec || status.type() == fs::file_type::not_found) return nullptr;
  return std::make_shared<FolderItem>(std::move(child));
}

bool FolderItem::Exists() const {
  std::error_code ec;
  return fs::exists(path_, ec);
}

std::shared_ptr<ResourceFork> FolderItem::OpenResourceFork() const {
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) return nullptr;
  auto file = ResourceFile::open(path_);
  if (!file) return nullptr;
  return std::make_shared<ResourceFork>(std::move(*file));
}

FolderItemPtr GetFolderItem(const std::string& name, int pathMode) {
  if (pathMode != 0) return nullptr;
  const fs::path& folder = Runtime::current().applicationFolder();
  if (folder.empty()) return nullptr;
  return FolderItem(folder).Child(name);
}

}  // namespace fw
