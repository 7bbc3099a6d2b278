#include "App.h"

#include "MenuBar1.h"
#include "Product.h"
#include "mGlobals.h"

namespace app {

namespace {
std::unique_ptr<class App> g_app;

// The marker that the card picture file must hold as its "TEXT" 128.
constexpr const char* kCardFileMarker = "QELVol1-9392909019032493992939922";
// The system version of the oldest system the program runs on (10.4.0).
constexpr std::int32_t kMinimumSystemVersion = 0x1040;

// The card picture file, walked from the application's folder one step at a
// time; nil at the first step that finds nothing.
fw::FolderItemPtr walkToCardFile() {
  fw::FolderItemPtr f = fw::GetFolderItem(kBundleName, 0);
  for (const char* name : {"Contents", "Resources", kCardFileName}) {
    if (!f) return nullptr;
    f = f->Child(name);
  }
  return f;
}

// Shows the message of a failed check and ends the application.
void fail(const std::string& message) {
  fw::MsgBox(message);
  fw::Quit(0);
}
}  // namespace

std::string VersionMessage() {
  return std::string("This version of this program requires Mac OS X 10.4 or higher.  Please visit the product home page at ") +
         kHomePage + " for versions of this program that run on older and other systems.";
}

void App::Event_Open() {
  std::int32_t version = 0;
  if (fw::Gestalt("sysv", version) && version < kMinimumSystemVersion) return fail(VersionMessage());

  mGlobals::sAppFont = "Geneva";
  mGlobals::sTheFont = "Geneva";
  mGlobals::iTheFontSize = 12;

  fw::FolderItemPtr f = fw::GetFolderItem(kBundleName, 0);
  if (!f) return fail("Program has been renamed.  Error. [100W]");
  f = f->Child("Contents");
  if (!f) return fail("Program resources damaged. [200W]");
  f = f->Child("Resources");
  if (!f) return fail("Program resources damaged. [300W]");
  f = f->Child(kCardFileName);
  if (!f) return fail("Program resources damaged. [400W]");
  if (!f->Exists()) return fail("ProgramResources file missing or damaged.  [500W]");

  // The marker is read along a path walked afresh.
  std::string marker;
  if (fw::FolderItemPtr file = walkToCardFile()) {
    std::shared_ptr<fw::ResourceFork> r = file->OpenResourceFork();
    if (!r) return fail("ProgramResources file missing or damaged.  [471D]");
    marker = r->GetResource("TEXT", 128);
    r->Close();
  }
  if (marker != kCardFileMarker) return fail("ProgramResources file missing or damaged.  See READ ME file.  [210D]");

  mGlobals::bSoundOn = true;
  mGlobals::bRotateFinished = false;
  mGlobals::sGameMode = "VoicePattern";
}

void App::Event_EnableMenuItems() {
  FileQuit().Enabled = true;
  AppleAbout().Enabled = true;
  HelpHelp().Enabled = true;
  ApplePreferences().Enabled = true;
}

bool App::_FileQuit_Action() {
  fw::Quit(0);
  return false;
}

class App& App() {
  if (!g_app) throw fw::NilObjectException("the application object does not exist");
  return *g_app;
}

void _NewAppInstance() {
  g_app = std::make_unique<class App>();
  g_app->MenuBar = &MenuBar1();
  fw::Runtime::current().setApplication(g_app.get());
}

void DropAppInstance() {
  if (fw::Runtime::exists() && fw::Runtime::current().application() == g_app.get())
    fw::Runtime::current().setApplication(nullptr);
  g_app.reset();
}

void _ApplicationAddMenuHandlers() {
  // Bound through the object, so that a subclass's override is the one run.
  class App* a = &App();
  a->AddMenuHandler("FileQuit", [a] { return a->_FileQuit_Action(); });
  a->AddMenuHandler("AppleAbout", [a] { return a->_AppleAbout_Action(); });
  a->AddMenuHandler("HelpHelp", [a] { return a->_HelpHelp_Action(); });
  a->AddMenuHandler("ApplePreferences", [a] { return a->_ApplePreferences_Action(); });
}

}  // namespace app

namespace FileTypes {

std::unique_ptr<fw::FileType> pText;

void _Initialize() {
  pText = std::make_unique<fw::FileType>();
  pText->Name = "text";
  pText->Extensions = "";
  pText->MacType = "TEXT";
  pText->MacCreator = "R*ch";
}

}  // namespace FileTypes
