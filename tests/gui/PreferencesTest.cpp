// The preferences window against a store of its own in a temporary file: what it shows of each
// key, what "Apply", "OK" and "Cancel" write, and what they apply at once.

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "WindowCapture.h"
#include "base/stkConfig.h"
#include "run/stkThreadsManager.h"
#include "stkFrameAbout.h"
#include "stkFrameMain.h"
#include "stkFramePreferences.h"
#include "stkMainWindow.h"

using stktest::Click;

namespace {

using stktest::TestMain;

// The preferences window with its buttons and controls in reach. It is created without a parent,
// so each test destroys it or lets "OK" or "Cancel" do so.
class Preferences : public stkFramePreferences {
  public:
    Preferences() : stkFramePreferences(nullptr) {}
    using stkFramePreferences::m_buttonApply;
    using stkFramePreferences::m_buttonCancel;
    using stkFramePreferences::m_buttonOk;
    using stkFramePreferences::m_checkAvoidStraightPatterns;
    using stkFramePreferences::m_checkCompress;
    using stkFramePreferences::m_checkNodata;
    using stkFramePreferences::m_checkSparse;
    using stkFramePreferences::m_radioLogLevel1;
    using stkFramePreferences::m_radioLogLevel2;
    using stkFramePreferences::m_radioLogLevel3;
    using stkFramePreferences::m_textPrecision;
    using stkFramePreferences::m_textThreadsNb;
};


// A store in a file of the test's own, made the process-wide one for the test; the slots and the
// log level are put back afterwards.
class PreferencesWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.File("Stavik.ini");
        // Needs the path set above. This first call also keeps the store that was active before,
        // which TearDown puts back.
        Open();
        previousSlots = GetThreadsManager()->GetMaxThreadsNb();
        previousLevel = wxLog::GetLogLevel();
    }
    void TearDown() override {
        // Set returns the store it replaces, here the test's own, which is deleted. A wxFileConfig
        // writes pending changes when deleted; the temporary directory is still there, as members
        // outlive TearDown.
        delete stkConfig::Set(previous);
        previous = nullptr;
        GetThreadsManager()->SetMaxThreadsNb(previousSlots);
        wxLog::SetLogLevel(previousLevel);
    }
    // (Re)opens the store from the file, as the next start of the program would.
    void Open() {
        // The new store reads the file while it is constructed, before the old one is deleted and
        // writes its pending changes. An entry the old store had not flushed is therefore missing
        // from the new one, which lets a test prove that a save reached the disk.
        wxConfigBase* old = stkConfig::Set(new wxFileConfig("Stavik", wxEmptyString, path, wxEmptyString,
                                                            wxCONFIG_USE_LOCAL_FILE));
        // The first call finds previous empty and keeps the program's store in it. Later calls
        // replace a store of the test's own, which nobody else needs.
        if (!previous) {
            previous = old;
        } else {
            delete old;
        }
    }
    // Reads the bytes on disk, so entries that are only in the store's memory do not appear.
    std::string File() { return stktest::ReadFileBytes(path.utf8_string()); }

    stktest::TempDir dir;
    wxString path;
    wxConfigBase* previous = nullptr;  // owned while the test's store is set
    int previousSlots = 4;
    wxLogLevel previousLevel = wxLOG_Message;
};

}  // namespace

TEST_F(PreferencesWindow, EmptyStoreShowsTheDefaults) {
    Preferences* window = new Preferences();  // destroyed below
    EXPECT_TRUE(window->m_radioLogLevel2->GetValue());
    EXPECT_EQ(window->m_textThreadsNb->GetValue(), "4");
    EXPECT_EQ(window->m_textPrecision->GetValue(), "0.0003");
    EXPECT_FALSE(window->m_checkAvoidStraightPatterns->GetValue());
    EXPECT_TRUE(window->m_checkSparse->GetValue());
    EXPECT_TRUE(window->m_checkCompress->GetValue());
    EXPECT_FALSE(window->m_checkNodata->GetValue());
    EXPECT_EQ(window->GetTitle(), "Preferences");
    // Showing writes nothing.
    EXPECT_EQ(File(), "");
    window->Destroy();
}

TEST_F(PreferencesWindow, EachKeyIsShownAndWrittenBack) {
    // Each key stored with a value other than its default, shown in its control, then changed in
    // the control and written by "Apply".
    struct Case {
        // One row: the text stored before the window opens, how to read the control back in stored
        // form, the edit to make, and the text expected in the store after "Apply".
        const char* key;
        const char* stored;
        std::function<std::string(Preferences*)> shown;
        std::function<void(Preferences*)> change;
        const char* written;
    };
    // With no button set it gives "none", which no row expects, so an empty group of radio buttons
    // fails the test.
    auto radio = [](Preferences* w) {
        return std::string(w->m_radioLogLevel1->GetValue() ? "1" : w->m_radioLogLevel2->GetValue() ? "2"
                                                               : w->m_radioLogLevel3->GetValue() ? "3" : "none");
    };
    // Takes a pointer to the member and returns a reader for that check box, so the four boxes
    // share one piece of code.
    auto box = [](wxCheckBox* Preferences::*member) {
        return [member](Preferences* w) { return std::string((w->*member)->GetValue() ? "1" : "0"); };
    };
    // Inverts what the box shows, so the written value also depends on the stored one having been
    // loaded: stored "0" shows unchecked, is flipped and must be written as "1".
    auto flip = [](wxCheckBox* Preferences::*member) {
        return [member](Preferences* w) { (w->*member)->SetValue(!(w->*member)->GetValue()); };
    };
    // The rows for "7" and "verbose" change nothing: a level the window does not know is shown as
    // 2, and "Apply" then writes that 2 over it. The precision "0,002" keeps its comma and is
    // written as typed.
    const Case cases[] = {
        {"/LogLevel", "1", radio, [](Preferences* w) { w->m_radioLogLevel3->SetValue(true); }, "3"},
        {"/LogLevel", "3", radio, [](Preferences* w) { w->m_radioLogLevel1->SetValue(true); }, "1"},
        {"/LogLevel", "7", radio, [](Preferences*) {}, "2"},
        {"/LogLevel", "verbose", radio, [](Preferences*) {}, "2"},
        {"/Processing/ThreadsNb", "12", [](Preferences* w) { return w->m_textThreadsNb->GetValue().utf8_string(); },
         [](Preferences* w) { w->m_textThreadsNb->SetValue("6"); }, "6"},
        {"/Processing/Precision", "0.001", [](Preferences* w) { return w->m_textPrecision->GetValue().utf8_string(); },
         [](Preferences* w) { w->m_textPrecision->SetValue("0,002"); }, "0,002"},
        {"/Processing/AvoidStraightPatterns", "1", box(&Preferences::m_checkAvoidStraightPatterns),
         flip(&Preferences::m_checkAvoidStraightPatterns), "0"},
        {"/Output/sparse", "0", box(&Preferences::m_checkSparse), flip(&Preferences::m_checkSparse), "1"},
        {"/Output/compress", "0", box(&Preferences::m_checkCompress), flip(&Preferences::m_checkCompress), "1"},
        {"/Output/nodata", "1", box(&Preferences::m_checkNodata), flip(&Preferences::m_checkNodata), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // Stored before the window is made, because the controls are read right after construction
        // with no further call to load them.
        stkConfig::WriteString(c.key, c.stored);
        Preferences* window = new Preferences();  // destroyed below
        // Only a log level other than 1 and 3 is shown differently from how it is stored: "7"
        // gives "2", while a thread count of "12" stays "12".
        const std::string expectedShown = std::string(c.key) == "/LogLevel" && std::string(c.stored) != "1" &&
                                                  std::string(c.stored) != "3"
                                              ? "2"
                                              : c.stored;
        EXPECT_EQ(c.shown(window), expectedShown);
        c.change(window);
        Click(window->m_buttonApply);
        EXPECT_EQ(stkConfig::ReadString(c.key, "missing"), c.written);
        EXPECT_TRUE(window->IsShown() || !window->IsBeingDeleted());  // "Apply" keeps the window
        window->Destroy();
    }
}

TEST_F(PreferencesWindow, LogLevelStoredAsSevenCountsAsTheDefault) {
    stkConfig::WriteLong("/LogLevel", 7);
    // Set to another level than the expected one, so the check after opening can only pass if the
    // window changed it.
    wxLog::SetLogLevel(wxLOG_Error);
    Preferences* window = new Preferences();  // destroyed below
    EXPECT_TRUE(window->m_radioLogLevel2->GetValue());
    // Opening applies the stored level, 7 counting as 2.
    EXPECT_EQ(wxLog::GetLogLevel(), wxLOG_Message);
    // Nothing was edited, so this shows that saving replaces the unknown 7 with the level on
    // display.
    Click(window->m_buttonApply);
    EXPECT_EQ(stkConfig::ReadString("/LogLevel", ""), "2");
    window->Destroy();
}

TEST_F(PreferencesWindow, ThreadsTextIsCheckedAndTheSlotsApplyAtOnce) {
    struct Case {
        const char* typed;
        // The written text and the slots are checked apart because they can differ: "-2" is
        // written but leaves 3 slots, and the empty text is written as it is but gives 4.
        const char* written;
        int slotsBefore;
        int slotsAfter;
    };
    // Each row starts from 3 slots, a number no applied value has, so 3 afterwards means nothing
    // was applied. The last text is 4294967296 + 8, which would become 8 if cut to 32 bits.
    const Case cases[] = {
        {"8", "8", 3, 8},       // a number: written and applied
        {"eight", "4", 3, 4},   // not a number: replaced by 4
        {"-2", "-2", 3, 3},     // written as typed; the slots keep their number
        {"+5", "+5", 3, 5},
        {"", "", 3, 4},         // empty: every numeric reader takes it as 4
        {"2.5", "4", 3, 4},
        {"-", "4", 3, 4},
        {"4294967304", "4294967304", 3, 3},  // beyond any number of slots: not narrowed to 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        // The row before left its own number of slots, so the start value is set again.
        GetThreadsManager()->SetMaxThreadsNb(c.slotsBefore);
        Preferences* window = new Preferences();  // destroyed below
        window->m_textThreadsNb->SetValue(c.typed);
        Click(window->m_buttonApply);
        // Reading with "missing" as the default tells a key stored as empty text from one that is
        // not there.
        EXPECT_EQ(stkConfig::ReadString("/Processing/ThreadsNb", "missing"), c.written);
        EXPECT_EQ(GetThreadsManager()->GetMaxThreadsNb(), c.slotsAfter);
        window->Destroy();
    }
}

TEST_F(PreferencesWindow, OkAndApplyApplyTheLogLevelAtOnce) {
    // The same steps for both buttons, chosen through a pointer to the member.
    for (wxButton* Preferences::*button : {&Preferences::m_buttonApply, &Preferences::m_buttonOk}) {
        wxLog::SetLogLevel(wxLOG_Message);
        // A weak reference becomes null when the window is deleted; a plain pointer would be left
        // dangling after "OK".
        wxWeakRef<Preferences> window(new Preferences());  // destroyed by "OK" or below
        window->m_radioLogLevel1->SetValue(true);
        window->m_textThreadsNb->SetValue("7");
        Click((*window).*button);
        EXPECT_EQ(wxLog::GetLogLevel(), wxLOG_Error);
        EXPECT_EQ(GetThreadsManager()->GetMaxThreadsNb(), 7);
        // Put back so that the second button has to apply 7 itself and cannot pass on the first
        // one's result.
        GetThreadsManager()->SetMaxThreadsNb(previousSlots);
        // "Apply" leaves the window open, so it is destroyed here; after "OK" the reference may
        // already be null.
        if (window) window->Destroy();
    }
}

TEST_F(PreferencesWindow, OkWritesEveryKeyToTheFileAndCloses) {
    // The compress and nodata boxes are left alone below, yet their keys must be in the file too,
    // with the defaults 1 and 0.
    wxWeakRef<Preferences> window(new Preferences());  // destroyed by "OK"
    window->m_radioLogLevel3->SetValue(true);
    window->m_textThreadsNb->SetValue("2");
    window->m_textPrecision->SetValue("0.0005");
    window->m_checkAvoidStraightPatterns->SetValue(true);
    window->m_checkSparse->SetValue(false);
    Click(window->m_buttonOk);
    // A frame is deleted only in idle time, so events have to run until the weak reference becomes
    // null.
    EXPECT_TRUE(stktest::ProcessEventsUntil([&window]() { return !window; }));

    // Read again from the file, as the next start would.
    Open();
    // Every default passed in this group of reads differs from the value expected, so a key
    // missing from the file makes its check fail.
    EXPECT_EQ(stkConfig::ReadLong("/LogLevel", 0), 3);
    EXPECT_EQ(stkConfig::ReadString("/Processing/ThreadsNb", ""), "2");
    EXPECT_EQ(stkConfig::ReadString("/Processing/Precision", ""), "0.0005");
    EXPECT_TRUE(stkConfig::ReadBool("/Processing/AvoidStraightPatterns", false));
    EXPECT_FALSE(stkConfig::ReadBool("/Output/sparse", true));
    EXPECT_TRUE(stkConfig::ReadBool("/Output/compress", false));
    EXPECT_FALSE(stkConfig::ReadBool("/Output/nodata", true));
    // The root entry and the two groups with their entries.
    const std::string file = File();
    EXPECT_NE(file.find("LogLevel=3"), std::string::npos) << file;
    // In this file format an entry belongs to the group header above it, so a root entry has to
    // stand before the first header.
    EXPECT_LT(file.find("LogLevel=3"), file.find("[Processing]")) << file;
    const size_t processing = file.find("[Processing]");
    const size_t output = file.find("[Output]");
    ASSERT_NE(processing, std::string::npos) << file;
    ASSERT_NE(output, std::string::npos) << file;
    for (const char* entry : {"ThreadsNb=2", "Precision=0.0005", "AvoidStraightPatterns=1"}) {
        const size_t at = file.find(entry);
        // The two groups may come in either order. If [Output] follows [Processing], the entry
        // must lie between the headers; if it comes first, the entry only has to follow
        // [Processing].
        EXPECT_TRUE(at > processing && (output < processing || at < output)) << entry << "\n" << file;
    }
    for (const char* entry : {"sparse=0", "compress=1", "nodata=0"}) {
        const size_t at = file.find(entry);
        EXPECT_TRUE(at != std::string::npos && at > output && (processing > output ? at < processing : true))
            << entry << "\n" << file;
    }
}

TEST_F(PreferencesWindow, CancelAfterChangesWritesNothing) {
    stkConfig::WriteString("/Processing/ThreadsNb", "3");
    // Brings the entry to the disk before the bytes are taken for comparison; otherwise a later
    // flush would look like a write by "Cancel".
    stkConfig::Flush();
    const std::string before = File();
    wxWeakRef<Preferences> window(new Preferences());  // destroyed by "Cancel"
    window->m_radioLogLevel3->SetValue(true);
    window->m_textThreadsNb->SetValue("9");
    window->m_checkNodata->SetValue(true);
    Click(window->m_buttonCancel);
    EXPECT_TRUE(stktest::ProcessEventsUntil([&window]() { return !window; }));
    // The file alone would not show a change held in memory, so the store is asked as well below.
    EXPECT_EQ(File(), before);
    EXPECT_EQ(stkConfig::ReadString("/Processing/ThreadsNb", ""), "3");
    EXPECT_FALSE(stkConfig::ReadBool("/Output/nodata", false));
    // This key was never stored, so the default must come back although the radio button was
    // changed.
    EXPECT_EQ(stkConfig::ReadString("/LogLevel", "missing"), "missing");
}

TEST_F(PreferencesWindow, RunThreadReadsAWholeSaveOrNoneOfIt) {
    // A run thread reads its output settings as one set while the window saves: it must never see
    // the sparse switch of one save with the compress switch of another.
    Preferences* window = new Preferences();  // destroyed below
    // Both variables are atomic because the test's thread and the reader use them at the same
    // time.
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&]() {
        while (!done) {
            // Lives for one pass of the loop, so both reads lie within it. Without it a save could
            // come between them and give a mixed pair.
            stkConfig::Transaction transaction;
            const bool sparse = stkConfig::ReadBool("/Output/sparse", true);
            const bool compress = stkConfig::ReadBool("/Output/compress", true);
            // Each save gives both keys the same value, and both defaults are true before the
            // first save, so an unequal pair can only come from two different states.
            if (sparse != compress) ++mixed;
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Alternates between true and false, so from the second save on both keys change each time
        // and a read across a save can show.
        const bool value = i % 2 == 0;
        window->m_checkSparse->SetValue(value);
        window->m_checkCompress->SetValue(value);
        Click(window->m_buttonApply);
    }
    // The flag ends the loop and join waits for the last pass, so the count is final when it is
    // read. A thread still joinable at its destruction would end the program.
    done = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
    window->Destroy();
}

TEST_F(PreferencesWindow, MenusOpenANewPreferencesOrAboutWindowEachTime) {
    TestMain* main = new TestMain();  // destroyed below, with its child windows
    main->Init();
    // Counts by title among the main window's children. For a top-level window GetLabel gives the
    // title; the test for top-level leaves out panels and controls with the same label.
    auto count = [main](const wxString& title) {
        int found = 0;
        for (wxWindow* child : main->GetChildren()) {
            if (child->IsTopLevel() && child->IsShown() && child->GetLabel() == title) ++found;
        }
        return found;
    };
    main->Menu("Options");
    main->Menu("Options");
    main->Menu("About");
    // Two windows after two commands: the second one opens another window instead of raising the
    // first.
    EXPECT_EQ(count("Preferences"), 2);
    EXPECT_EQ(count("About Stavik"), 1);
    main->Destroy();
}

TEST_F(PreferencesWindow, SavingAppliesTheSlotsThroughTheMainWindow) {
    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    // Set before "Apply", so that the main window is known when the preferences are saved.
    SetMainWindow(main);
    GetThreadsManager()->SetMaxThreadsNb(3);
    Preferences* window = new Preferences();  // destroyed below
    // 6 differs from the 3 slots set above and from the 4 an empty store shows, so only the typed
    // text can lead to it.
    window->m_textThreadsNb->SetValue("6");
    Click(window->m_buttonApply);
    EXPECT_EQ(GetThreadsManager()->GetMaxThreadsNb(), 6);
    window->Destroy();
    main->Destroy();
}
