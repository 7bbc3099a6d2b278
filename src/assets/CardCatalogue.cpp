// The card catalogue: the word of each of the 117 cards, a random draw, and
// each card's picture from the card picture file in the application bundle.
#include <array>

#include "Product.h"
#include "ResourceLayout.h"
#include "Runtime.h"
#include "mGlobals.h"

namespace mGlobals {

namespace {
constexpr std::array<const char*, 117> kCardWords = {
    "apple", "airplane", "bowl", "ball", "book", "bread", "banana", "school bus", "bicycle", "boy",
    "butterfly", "box", "basket", "bird", "battery", "cup", "clock", "car", "coins", "camera",
    "coat", "bowl of chips", "computer", "chalk", "clarinet", "calculator", "chair", "candle", "chicken", "cow",
    "doctor", "dime", "dog", "desk", "fork", "faucet", "flute", "fish", "American flag", "feet",
    "glass", "girl", "hat", "hot dog", "jacket", "knife", "keyboard", "lettuce", "lamp", "laptop",
    "money", "man", "glass of milk", "cone", "mouse", "notebook", "nurse", "orange", "cap", "pencils",
    "pen", "police", "pizza", "printer", "piano", "purse", "spoon", "shoes", "sandwich", "shirt",
    "saxophone", "soap", "globe", "stapler", "truck", "tomato", "trumpet", "television", "towels", "tree",
    "table", "umbrella", "woman", "watch", "cat", "bench", "bottle", "crown", "dinosaur", "dolphin",
    "frog", "horse", "leaf", "lion", "pear", "pumpkin", "robot", "scarecrow", "scooter", "snake",
    "sword", "turkey", "violin", "wolf", "cube", "cylinder", "red", "blue", "green", "yellow",
    "black", "brown", "circle", "rectangle", "numbers", "letters", "alphabet",
};

constexpr std::int32_t kCardCount = 117;
// Card n's picture has resource ID n + 127.
constexpr std::int32_t kFirstPictureId = 128;
// IDs from here on are not looked for at all.
constexpr std::int32_t kNoPathFromId = 368;

void failAndQuit(const char* message) {
  fw::MsgBox(message);
  fw::Quit(0);
}
}  // namespace

std::string mGetCardTitle(std::int32_t n) {
  if (n < 1 || n > kCardCount) return "ERR [430]";
  return kCardWords[std::size_t(n - 1)];
}

std::int32_t mGetRandCard() {
  if (sPracticeMode != "fourSquarePractice") return 0;
  std::int32_t n;
  do {
    double x = fw::Rnd() * 117.0 + 1.0;
    n = static_cast<std::int32_t>(x);  // truncation, as the framework converts
  } while (n < 1 || n > kCardCount);
  return n;
}

fw::Picture mOpenCard(std::int32_t n) {
  const std::int64_t id = std::int64_t(n) + (kFirstPictureId - 1);
  fw::FolderItemPtr f;
  if (id < kNoPathFromId) {
    // A folder missing on the way counts as the file not found: the walk
    // stops there instead of failing on nothing.
    f = fw::GetFolderItem(app::kBundleName, 0);
    for (const char* name : {"Contents", "Resources", app::kCardFileName}) {
      if (!f) break;
      f = f->Child(name);
    }
  }
  if (!f) {
    failAndQuit("Resource File Not Found. Error.  [405R]");
    return nullptr;
  }
  std::shared_ptr<fw::ResourceFork> rf;
  if (f->Exists())
    rf = f->OpenResourceFork();
  else
    fw::MsgBox("Resource File Damaged. Error. [018R]");
  if (!rf) {
    failAndQuit("Resource File Damaged. Error. [355R]");
    return nullptr;
  }
  fw::Picture pic = rf->GetPicture(int(id));
  // A picture the file lists but cannot give (its length runs past the data
  // area, or the file has shrunk) is as damaged as one whose bytes are not a
  // PNG, and goes the same way: a picture of its ID with no bytes, which the
  // card shows as nothing and the desktop reports once, as it does any
  // picture it cannot show. The game goes on either way.
  if (!pic && rf->lists(fw::rsrc::kTypePicture, int(id))) pic = fw::makePicture({}, int(id));
  rf->Close();
  return pic;
}

}  // namespace mGlobals
