// The main window and a parameter set: the controls filled from a set and read back, the values
// and names it refuses, the parameter files of the File menu, the Help menu.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/html/helpfrm.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>

#include "DialogAnswerer.h"
#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "base/stkConfig.h"
#include "params/stkParameters.h"
#include "run/stkThreadsManager.h"
#include "stkPanelDirGamma.h"
#include "stkPanelDirHomgrenModified.h"
#include "stkPanelPersistenceDirMemory.h"
#include "stkPanelPersistenceWeights.h"
#include "stkProjectInfo.h"
#include "stkResourcePaths.h"

using stktest::DialogAnswerer;
using stktest::LogCapture;
using stktest::TempDir;
using stktest::TestMain;

namespace {

// An empty preferences store, the process-wide one while it lives.
class Preferences {
  public:
    // wxFileConfig reads the whole stream while it is constructed, so the local stream may go at
    // the end of this constructor. With no entries in the store, a read gives the default its
    // caller passes. Set hands back the store it replaces, which is then owned here and deleted;
    // deleting null does nothing.
    Preferences() {
        wxStringInputStream empty(wxEmptyString);
        delete stkConfig::Set(new wxFileConfig(empty));
    }
    // Putting null in place takes the store out of use before it is deleted, so the process-wide
    // pointer does not keep the address of a freed object.
    ~Preferences() { delete stkConfig::Set(nullptr); }
};

// GoogleTest builds a new fixture object for each test. Its members are constructed before SetUp
// and destroyed after TearDown, so the window is created and told to close while the empty
// preferences are in force, and no stored value passes from one test to the next.
class FrameMainParameters : public ::testing::Test {
  protected:
    void SetUp() override {
        main = new TestMain();  // destroyed in TearDown
        main->Init();
    }
    // A wxWidgets window is ended with Destroy, not delete, because events may still be queued for
    // it. That is why SetUp creates it on the heap and no smart pointer holds it.
    void TearDown() override { main->Destroy(); }

    // The set as the window gives it back after showing it.
    stkParameters RoundTrip(const stkParameters& shown) {
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a set.
        EXPECT_TRUE(main->SetParamsToGui(shown));
        stkParameters back;
        // A marker that shows whether extraction wrote this field. It should survive unless the
        // friction model is the one with variable reach angles.
        back.reachAnglesPath = "kept";
        EXPECT_TRUE(main->ExtractParamsFromGui(back));
        return back;
    }

    TestMain* main = nullptr;
    // Constructed with the fixture, so it is already in place when SetUp creates the window.
    Preferences preferences;
};

// Compares the stored bytes, which is stricter than ==. It tells 0.0 from -0.0 and takes a NaN as
// equal to one with the same bits. The sum 0.1 + 0.2 is 0.30000000000000004 as a double and
// differs from 0.3 in its last bits, so a number rounded on its way through a text field is
// caught.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A set for the tests to vary. It names no spreading algorithm, so a test that shows it has to
// choose one first. It sets no velocity limit either, and the tests of the unchecked limit rely on
// that.
stkParameters BaseSet() {
    stkParameters p;
    p.runName = "valley";
    p.demPath = "/data/dem.tif";
    p.sourcesPath = "/data/sources.tif";
    p.SetOutputDir("/data/runs");
    p.sourceCondition = GT;
    p.sourceValue = 0.0;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 22.0;
    p.outputParameters.susceptibilityMax = true;
    return p;
}

// Compares field by field with EXPECT, so one run reports every field that differs. Floating-point
// fields go through SameBits. The path of the reach angles and the processing parameters are not
// compared here; the callers check those where they matter.
void ExpectSameSet(const stkParameters& a, const stkParameters& b) {
    EXPECT_EQ(a.runName, b.runName);
    EXPECT_EQ(a.demPath, b.demPath);
    EXPECT_EQ(a.sourcesPath, b.sourcesPath);
    EXPECT_EQ(a.outputDir, b.outputDir);
    EXPECT_EQ(a.sourceCondition, b.sourceCondition);
    EXPECT_TRUE(SameBits(a.sourceValue, b.sourceValue)) << a.sourceValue << " " << b.sourceValue;
    EXPECT_EQ(a.useSourceValue, b.useSourceValue);
    const SpreadingParameters& s = a.spreadingParameters;
    const SpreadingParameters& t = b.spreadingParameters;
    EXPECT_EQ(s.algorithm, t.algorithm);
    EXPECT_TRUE(SameBits(s.holmgrenExponent, t.holmgrenExponent));
    EXPECT_TRUE(SameBits(s.holmgrenDh, t.holmgrenDh));
    EXPECT_TRUE(SameBits(s.gammaExponent, t.gammaExponent));
    EXPECT_TRUE(SameBits(s.gammaThreshold, t.gammaThreshold));
    const PersistenceParameters& p = a.persistenceParameters;
    const PersistenceParameters& q = b.persistenceParameters;
    EXPECT_EQ(p.algorithm, q.algorithm);
    EXPECT_EQ(p.weightsOption, q.weightsOption);
    EXPECT_EQ(p.memoryLength, q.memoryLength);
    EXPECT_TRUE(SameBits(p.memoryOpening, q.memoryOpening));
    const FrictionParameters& f = a.frictionParameters;
    const FrictionParameters& g = b.frictionParameters;
    EXPECT_EQ(f.algorithm, g.algorithm);
    EXPECT_TRUE(SameBits(f.reachAngle, g.reachAngle));
    EXPECT_TRUE(SameBits(f.perlaMu, g.perlaMu));
    EXPECT_TRUE(SameBits(f.perlaMd, g.perlaMd));
    EXPECT_TRUE(SameBits(f.maxVelocity, g.maxVelocity));
    // Covers the output indexes 0 to 6. An output given index 7 would go uncompared until this
    // bound grows.
    for (int type = 0; type < 7; ++type) {
        EXPECT_EQ(a.outputParameters.IsSelected(type), b.outputParameters.IsSelected(type)) << "output " << type;
    }
}

}  // namespace

// Every spreading algorithm of the window, both persistence models with every weights option, the
// three friction models, with and without a velocity limit, every source condition and output:
// shown and read back, a set is the same to the last bit. Numbers keep every digit they hold
// (1234567 does not come back as 1234570, 0.1 + 0.2 not as 0.3).
TEST_F(FrameMainParameters, EveryAlgorithmAndModelComesBackAsShown) {
    // One set to show: "set" changes a fresh BaseSet, and "dirEntry" is the position that the
    // choice of spreading algorithms must then have.
    struct Case {
        const char* what;
        std::function<void(stkParameters&)> set;
        int dirEntry;
    };
    // The cases run in the order of the entries, 0 to 7, on one window. Each therefore also shows
    // that nothing stays behind from the case before it: the first sets a velocity limit of 40,
    // the second sets none and must read back 0.
    const std::vector<Case> cases = {
        {"modified Holmgren, a source value of 1234567, velocity limit",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "holmgren";
             // Entries 0 and 1 share the word "holmgren" and are told apart by dh. With 2.0 here
             // the window must choose entry 0; the next case leaves dh at 0 and must get entry 1.
             p.spreadingParameters.holmgrenDh = 2.0;
             p.spreadingParameters.holmgrenExponent = 4.0;
             p.sourceValue = 1234567.0;
             p.frictionParameters.maxVelocity = 40.0;
         },
         0},
        {"Holmgren 1994 (dh 0), weights gamma, Perla, digits beyond %g",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "holmgren";
             // This sum needs 17 significant digits to read back as the same double. The six
             // digits of plain %g would give 0.3.
             p.spreadingParameters.holmgrenExponent = 0.1 + 0.2;
             p.sourceCondition = EQ;
             p.persistenceParameters.weightsOption = "gamma";
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMu = 0.25;
             // The fraction is one eighth, so the double holds this number exactly. Its twelve
             // digits are twice what plain %g writes.
             p.frictionParameters.perlaMd = 123456789.125;
             p.outputParameters.susceptibilitySum = true;
         },
         1},
        {"D8, cosine weights, variable reach angles",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "d8";
             p.sourceCondition = GE;
             p.useSourceValue = true;
             p.persistenceParameters.weightsOption = "cosine";
             p.frictionParameters.algorithm = "variable-reach-angle";
             // The one case in which the window reads this path back, so here the marker "kept" of
             // RoundTrip must be replaced.
             p.reachAnglesPath = "/data/angles.tif";
             p.frictionParameters.maxVelocity = 12.5;
             p.outputParameters.extentMax = true;
         },
         2},
        {"D-infinity, weights null shown as none",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "dinf";
             p.sourceCondition = LT;
             // Negative and tiny: written in fixed notation with six decimals it would turn into
             // zero, so the text has to keep an exponent or enough decimals.
             p.sourceValue = -3.5e-7;
             // The window shows another word for this option, so reading it back needs the reverse
             // translation. The expected set still holds "null".
             p.persistenceParameters.weightsOption = "null";
             p.outputParameters.extentSum = true;
         },
         3},
        {"Rho8, direction memory",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "rho8";
             p.sourceCondition = LE;
             // The "default" weights option of BaseSet stays in this set, although the memory
             // model has no such field. The expected set clears it below.
             p.persistenceParameters.algorithm = "memory";
             p.persistenceParameters.memoryLength = 7;
             p.persistenceParameters.memoryOpening = 120.5;
             p.outputParameters.velocity = true;
         },
         4},
        {"Freeman", [](stkParameters& p) {
             p.spreadingParameters.algorithm = "freeman";
             p.outputParameters.energy = true;
         },
         5},
        {"Quinn", [](stkParameters& p) {
             p.spreadingParameters.algorithm = "quinn";
             p.outputParameters.polygonsEachPropagation = true;
         },
         6},
        {"Gamma, words in capitals",
         [](stkParameters& p) {
             // The words are matched whatever their case, so this must find entry 7 just as
             // "gamma" would.
             p.spreadingParameters.algorithm = "GAMMA";
             p.spreadingParameters.gammaThreshold = 35.0;
             p.spreadingParameters.gammaExponent = 3.0;
             p.persistenceParameters.algorithm = "Weights";
             p.persistenceParameters.weightsOption = "Default";
             p.frictionParameters.algorithm = "Reach-Angle";
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a new BaseSet keeps the changes of one case out of the next; only the
        // window carries over.
        stkParameters shown = BaseSet();
        c.set(shown);
        const stkParameters back = RoundTrip(shown);
        EXPECT_EQ(main->m_choiceDirAlgo->GetSelection(), c.dirEntry);
        // The words come back in the form the window writes them.
        stkParameters expected = shown;
        // For "GAMMA" the window gives back "gamma". For words already in small letters Lower
        // changes nothing, so one rule serves all cases.
        expected.spreadingParameters.algorithm = shown.spreadingParameters.algorithm.Lower();
        expected.persistenceParameters.algorithm = shown.persistenceParameters.algorithm.Lower();
        expected.persistenceParameters.weightsOption = shown.persistenceParameters.weightsOption.Lower();
        expected.frictionParameters.algorithm = shown.frictionParameters.algorithm.Lower();
        // Only the fields of the chosen models are read; the others come back as 0 or empty.
        if (expected.persistenceParameters.algorithm == "memory") expected.persistenceParameters.weightsOption = "";
        // BaseSet puts 22 into each set, but the Perla and variable reach angle models do not use
        // it, and a window showing one of them gives 0. The comparison works on the lowered word,
        // so "Reach-Angle" still expects 22.
        if (expected.frictionParameters.algorithm != "reach-angle") expected.frictionParameters.reachAngle = 0.0;
        ExpectSameSet(expected, back);
        EXPECT_EQ(back.reachAnglesPath, shown.frictionParameters.algorithm == "variable-reach-angle"
                                            ? wxString("/data/angles.tif")
                                            : wxString("kept"));
    }
}

TEST_F(FrameMainParameters, NumbersShowEveryDigitTheSetHolds) {
    stkParameters shown = BaseSet();
    shown.spreadingParameters.algorithm = "holmgren";
    shown.spreadingParameters.holmgrenDh = 0.5;
    shown.spreadingParameters.holmgrenExponent = 4.0;
    shown.sourceValue = 1234567.0;
    shown.frictionParameters.maxVelocity = 0.1 + 0.2;
    ASSERT_TRUE(main->SetParamsToGui(shown));
    EXPECT_EQ(main->m_textSourcesValue->GetValue(), "1234567");
    EXPECT_EQ(main->m_textMaxVelocity->GetValue(), "0.30000000000000004");
    // The window holds its current panel through a base pointer. The cast gives null if another
    // panel was built, and the ASSERT then ends the test before the pointer is used. A dh of 0.5,
    // not 0, is what brings up this panel.
    auto* panel = dynamic_cast<stkPanelDirHomgrenModified*>(main->m_panelDirAlgo);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_textDh->GetValue(), "0.5");
    EXPECT_EQ(panel->m_textX->GetValue(), "4");
}

// The round trip gives "null" back whatever the user sees, so the visible word needs this check of
// its own.
TEST_F(FrameMainParameters, WeightsNullIsShownAsNone) {
    stkParameters shown = BaseSet();
    shown.spreadingParameters.algorithm = "d8";
    shown.persistenceParameters.weightsOption = "null";
    ASSERT_TRUE(main->SetParamsToGui(shown));
    auto* panel = dynamic_cast<stkPanelPersistenceWeights*>(main->m_panelPersistenceAlgo);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_choiceWeights->GetStringSelection(), "none");
}

// Without a limit the velocity field is emptied and disabled, and read back as 0 without being read.
TEST_F(FrameMainParameters, NoVelocityLimitLeavesTheFieldEmptyAndDisabled) {
    stkParameters shown = BaseSet();
    shown.spreadingParameters.algorithm = "d8";
    // Leaves a stale number in the field, so that an empty text afterwards proves that showing the
    // set cleared it. ChangeValue sends no text event, unlike SetValue.
    main->m_textMaxVelocity->ChangeValue("55");
    ASSERT_TRUE(main->SetParamsToGui(shown));
    EXPECT_FALSE(main->m_checkVelocityLimit->GetValue());
    EXPECT_EQ(main->m_textMaxVelocity->GetValue(), "");
    EXPECT_FALSE(main->m_textMaxVelocity->IsEnabled());
    stkParameters back;
    // An empty field is no obstacle while the box is unchecked. With the box checked, the same
    // empty text is refused.
    ASSERT_TRUE(main->ExtractParamsFromGui(back));
    EXPECT_EQ(back.frictionParameters.maxVelocity, 0.0);
}

// A spreading the window does not offer is refused with its message, never shown as another one;
// what was set before the refusal keeps its new value.
TEST_F(FrameMainParameters, SpreadingWithoutAnEntryIsRefusedNotReplaced) {
    // Both spellings of one name are tried, so the refusal does not hang on the case of the
    // letters.
    for (const char* name : {"fairfield", "conefall", "Conefall", "unknown"}) {
        SCOPED_TRACE(name);
        // A start position that is neither the first entry nor "no selection", so falling back to
        // either would show up. SetSelection sends no event, so only the choice itself changes
        // here.
        main->m_choiceDirAlgo->SetSelection(3);
        stkParameters shown = BaseSet();
        shown.spreadingParameters.algorithm = name;
        // A different name on each turn, so the check below cannot be met by the text of the turn
        // before.
        shown.runName = wxString("refused-") + name;
        LogCapture log;
        EXPECT_FALSE(main->SetParamsToGui(shown));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Unrecognized direction algorithm option.")) << log.Dump();
        EXPECT_EQ(main->m_choiceDirAlgo->GetSelection(), 3);
        // The run name and the DEM path are already in the controls when the spreading is refused.
        // A refused set is therefore partly shown, not rolled back.
        EXPECT_EQ(main->m_textRunName->GetValue(), shown.runName);
        EXPECT_EQ(main->m_filePickerDem->GetPath(), "/data/dem.tif");
    }
}

TEST_F(FrameMainParameters, UnknownNamesAreRefusedWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void(stkParameters&)> set;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"weights option", [](stkParameters& p) { p.persistenceParameters.weightsOption = "strong"; },
         "Unrecognized weight option."},
        {"persistence", [](stkParameters& p) { p.persistenceParameters.algorithm = "inertia"; },
         "Unrecognized persistence algorithm option."},
        {"friction", [](stkParameters& p) { p.frictionParameters.algorithm = "voellmy"; },
         "Unrecognized friction algorithm option."},
        {"source condition", [](stkParameters& p) { p.sourceCondition = 9; }, "Unrecognized source operator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stkParameters shown = BaseSet();
        // A spreading that the window offers, so the refusal comes from the one field that the
        // case changes next.
        shown.spreadingParameters.algorithm = "d8";
        c.set(shown);
        LogCapture log;
        EXPECT_FALSE(main->SetParamsToGui(shown));
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();
    }
}

// Each field that cannot be read is refused with its own message; a checked velocity limit is read,
// an unchecked one is not.
TEST_F(FrameMainParameters, FieldsThatAreNotNumbersAreRefusedWithTheirMessage) {
    // "dir", "persistence" and "friction" are positions in the three choices, which decide the
    // panels on show. "spoil" then puts one unreadable text into one field.
    struct Case {
        const char* what;
        int dir, persistence, friction;
        std::function<void(TestMain*)> spoil;
        const char* message;
    };
    // Finds the text control at a position among the direct children of a panel, counting text
    // controls only, so labels in between do not shift the index. On the modified Holmgren panel 0
    // is dh and 1 is x. Past the last one it returns null, which the loop that fills the fields
    // uses as its end.
    auto field = [](wxWindow* panel, int index) {
        int seen = 0;
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* text = wxDynamicCast(child, wxTextCtrl)) {
                if (seen++ == index) return text;
            }
        }
        // Both returns of a lambda without a declared type must have the same type. A bare nullptr
        // has its own type and would not compile beside a wxTextCtrl*.
        return static_cast<wxTextCtrl*>(nullptr);
    };
    // The lambdas that take "field" by reference run inside this test, while it still exists. In
    // "4,5,1" the two commas rule out a number even where the comma is the decimal sign.
    const std::vector<Case> cases = {
        {"source value", 2, 0, 0, [](TestMain* m) { m->m_textSourcesValue->ChangeValue("x"); },
         "Wrong number format provided for the source value."},
        {"dh", 0, 0, 0, [&](TestMain* m) { field(m->m_panelDirAlgo, 0)->ChangeValue(""); },
         "Wrong number format provided for Holmgren dh."},
        {"x of modified Holmgren", 0, 0, 0, [&](TestMain* m) { field(m->m_panelDirAlgo, 1)->ChangeValue("4,5,1"); },
         "Wrong number format provided for Holmgren exponent."},
        {"x of Holmgren", 1, 0, 0, [&](TestMain* m) { field(m->m_panelDirAlgo, 0)->ChangeValue("four"); },
         "Wrong number format provided for Holmgren exponent."},
        {"gamma threshold", 7, 0, 0, [&](TestMain* m) { field(m->m_panelDirAlgo, 0)->ChangeValue("-"); },
         "Wrong number format provided for Gamma threshold."},
        {"gamma x", 7, 0, 0, [&](TestMain* m) { field(m->m_panelDirAlgo, 1)->ChangeValue("?"); },
         "Wrong number format provided for Gamma x."},
        {"memory opening", 2, 1, 0, [&](TestMain* m) { field(m->m_panelPersistenceAlgo, 1)->ChangeValue("wide"); },
         "Wrong number format provided for the memory opening."},
        {"reach angle", 2, 0, 0, [&](TestMain* m) { field(m->m_panelFrictionAlgo, 0)->ChangeValue("steep"); },
         "Wrong number format provided for the reach angle."},
        {"Perla md", 2, 0, 2, [&](TestMain* m) { field(m->m_panelFrictionAlgo, 0)->ChangeValue(""); },
         "Wrong number format provided for Perla md."},
        {"Perla mu", 2, 0, 2, [&](TestMain* m) { field(m->m_panelFrictionAlgo, 1)->ChangeValue("mu"); },
         "Wrong number format provided for Perla mu."},
        {"velocity limit", 2, 0, 0,
         [](TestMain* m) {
             // Without the check mark the empty field would be skipped and the extraction would
             // succeed.
             m->m_checkVelocityLimit->SetValue(true);
             m->m_textMaxVelocity->ChangeValue("");
         },
         "Wrong number format provided for the velocity limit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shown at the start of each turn to undo the case before it. The "x" left in the source
        // value, for example, is overwritten here, since the filling below covers only the three
        // panels.
        stkParameters good = BaseSet();
        // The values go to the members by position, so a new order of the numeric members in the
        // struct would change their meaning here without a compile error.
        good.spreadingParameters = SpreadingParameters{"holmgren", 4.0, 1.0, 2.0, 30.0};
        good.persistenceParameters = PersistenceParameters{"memory", "", 5, 150.0};
        good.frictionParameters.algorithm = "perla";
        good.frictionParameters.perlaMu = 0.2;
        good.frictionParameters.perlaMd = 100.0;
        ASSERT_TRUE(main->SetParamsToGui(good));
        // Setting the choice from code does not send the event that a user's click sends, so the
        // matching panel is built by the explicit call that follows. Choice and panel must be
        // changed as a pair, here and for the other two models.
        main->m_choiceDirAlgo->SetSelection(c.dir);
        main->SetDirAlgoPanel(c.dir);
        main->m_choicePersistenceAlgo->SetSelection(c.persistence);
        main->SetPersistenceAlgoPanel(c.persistence);
        main->m_choiceFrictionAlgo->SetSelection(c.friction);
        main->SetFrictionAlgoPanel(c.friction);
        // Fill every new field with a good number, then spoil the one of the case.
        for (wxWindow* panel : {main->m_panelDirAlgo, main->m_panelPersistenceAlgo, main->m_panelFrictionAlgo}) {
            // Runs until "field" returns null: on a panel with two text controls, i is 0 and 1 and
            // the loop stops at 2. The test of "panel" skips a model without a panel.
            for (int i = 0; panel && field(panel, i); ++i) field(panel, i)->ChangeValue("2");
        }
        // Has to come after the filling, which would overwrite the bad text with "2".
        c.spoil(main);
        // Created only now, so the messages it holds come from the extraction and not from
        // preparing the window.
        LogCapture log;
        stkParameters back;
        EXPECT_FALSE(main->ExtractParamsFromGui(back));
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();
    }

    // Unchecked, the velocity field is not read at all.
    main->m_checkVelocityLimit->SetValue(false);
    // The last case left each other field readable, so this text is the only one that could make
    // the extraction fail.
    main->m_textMaxVelocity->ChangeValue("not a number");
    main->m_textSourcesValue->ChangeValue("0");
    LogCapture log;
    stkParameters back;
    EXPECT_TRUE(main->ExtractParamsFromGui(back)) << log.Dump();
    EXPECT_EQ(back.frictionParameters.maxVelocity, 0.0);
}

// The memory length is read from its leading digits; a text that does not start with a number is
// read as 0 (the model refuses lengths below 2 when the run is prepared).
TEST_F(FrameMainParameters, MemoryLengthIsReadFromItsLeadingDigits) {
    struct Case {
        const char* text;
        int length;
    };
    // Leading blanks are skipped and reading stops at the first character that is not a digit:
    // "12.5" gives 12 and " 7" gives 7. With no digit to start from, the result is 0.
    const std::vector<Case> cases = {{"12", 12}, {"12abc", 12}, {"12.5", 12}, {" 7", 7}, {"abc", 0}, {"", 0}};
    // No set is shown in this test. The unchecked box keeps the velocity text out of the way, and
    // the lines below give the panels readable numbers, because one bad field would refuse the
    // whole extraction.
    main->m_checkVelocityLimit->SetValue(false);
    main->m_choicePersistenceAlgo->SetSelection(1);
    main->SetPersistenceAlgoPanel(1);
    auto* panel = dynamic_cast<stkPanelPersistenceDirMemory*>(main->m_panelPersistenceAlgo);
    ASSERT_NE(panel, nullptr);
    panel->m_textOpening->ChangeValue("120");
    // Relies on a new window starting with the modified Holmgren panel, which has both dh and x.
    // If the first entry of the choice changes, these two lines have to follow.
    dynamic_cast<stkPanelDirHomgrenModified*>(main->m_panelDirAlgo)->m_textDh->ChangeValue("1");
    dynamic_cast<stkPanelDirHomgrenModified*>(main->m_panelDirAlgo)->m_textX->ChangeValue("4");
    for (wxWindow* child : main->m_panelFrictionAlgo->GetChildren()) {
        if (auto* text = wxDynamicCast(child, wxTextCtrl)) text->ChangeValue("22");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        panel->m_textLength->ChangeValue(c.text);
        stkParameters back;
        // Success is required for "abc" and the empty text too. The length differs in this from
        // the memory opening, where a text that is not a number is refused.
        ASSERT_TRUE(main->ExtractParamsFromGui(back));
        EXPECT_EQ(back.persistenceParameters.memoryLength, c.length);
    }
}

TEST_F(FrameMainParameters, LoadParametersShowsTheFileAndRemembersIt) {
    TempDir dir;
    stkParameters saved = BaseSet();
    saved.spreadingParameters.algorithm = "gamma";
    saved.spreadingParameters.gammaThreshold = 30.0;
    saved.spreadingParameters.gammaExponent = 2.5;
    saved.runName = "from-file";
    // The file is written by the parameter set itself, so the test needs no fixed copy of the
    // format.
    ASSERT_TRUE(saved.SaveToFile(dir.File("set.ini")));

    DialogAnswerer answer(wxID_OK);
    // The path that the file dialog of the test window reports as the user's choice once the
    // answerer has said OK.
    main->chosenPath = dir.File("set.ini");
    main->Menu("Load parameters");
    EXPECT_EQ(main->dialogTitle, "Select a file");
    EXPECT_EQ(main->dialogWildcard, "Stavik parameters file (*.ini)|*.ini");
    EXPECT_TRUE(main->dialogStyle & wxFD_OPEN);
    EXPECT_TRUE(main->dialogStyle & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(main->m_textRunName->GetValue(), "from-file");
    EXPECT_EQ(main->m_choiceDirAlgo->GetSelection(), 7);
    auto* gamma = dynamic_cast<stkPanelDirGamma*>(main->m_panelDirAlgo);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->m_textX->GetValue(), "2.5");
    // The path is stored once the set has been shown. A set that the window refuses leaves the
    // entry as it was, which a later test checks.
    EXPECT_EQ(stkConfig::ReadString("/LastOpened", ""), dir.File("set.ini"));
}

// A parameter file that fixes settings that change the results: the window says which of them
// differ from the preferences, and the sets it gives (to the queue, to a saved file) carry them
// until a file that fixes none is loaded.
TEST_F(FrameMainParameters, SettingsThatAFileFixesGoWithTheSetsOfTheWindow) {
    TempDir dir;
    stkParameters fixed = BaseSet();
    fixed.spreadingParameters.algorithm = "d8";
    // Copied before the settings are fixed on the next line, so this set fixes none.
    stkParameters plain = fixed;
    // The warning below names the first two values only: 0.01 and "yes" differ from 0.0003 and
    // "no", the values in force with an empty store. The third equals its preference and is left
    // out.
    fixed.processingParameters = {0.01, true, false};
    ASSERT_TRUE(fixed.SaveToFile(dir.File("fixed.ini")));
    ASSERT_TRUE(plain.SaveToFile(dir.File("plain.ini")));

    LogCapture log;
    {
        // Each menu command gets its own answerer in its own block, so its answer serves that
        // command alone.
        DialogAnswerer answer(wxID_OK);
        main->chosenPath = dir.File("fixed.ini");
        main->Menu("Load parameters");
    }
    // Compares the whole list, so a second warning would fail the test as surely as a wrong text.
    EXPECT_EQ(log.Texts(wxLOG_Warning),
              std::vector<std::string>{"The parameter file " + dir.File("fixed.ini") +
                                       " fixes settings that change the results: precision 0.01 (preferences: "
                                       "0.0003); avoid straight patterns yes (preferences: no). The runs added to the "
                                       "queue use them, not your preferences, until another parameter file is "
                                       "loaded."});
    stkParameters extracted;
    ASSERT_TRUE(main->ExtractParamsFromGui(extracted));
    EXPECT_TRUE(extracted.processingParameters == fixed.processingParameters);
    {
        DialogAnswerer answer(wxID_OK);
        main->chosenPath = dir.File("saved.ini");
        main->Menu("Save parameters");
    }
    stkParameters saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.File("saved.ini")));
    // Saving takes its set from the window, so the fixed settings must pass from the loaded file
    // into the new one.
    EXPECT_TRUE(saved.processingParameters == fixed.processingParameters);

    // Drops the warning of the first load; otherwise the check for no warnings could not succeed.
    log.Clear();
    {
        DialogAnswerer answer(wxID_OK);
        main->chosenPath = dir.File("plain.ini");
        main->Menu("Load parameters");
    }
    EXPECT_TRUE(log.Texts(wxLOG_Warning).empty()) << log.Dump();
    ASSERT_TRUE(main->ExtractParamsFromGui(extracted));
    // "extracted" still holds 0.01 from the first extraction. It can equal a default set only if
    // the window writes these settings back even when the file fixes none.
    EXPECT_TRUE(extracted.processingParameters == ProcessingParameters());
}

TEST_F(FrameMainParameters, LoadingAFileWithAnAlgorithmTheWindowDoesNotOfferKeepsTheLastOpenedFile) {
    TempDir dir;
    stkParameters saved = BaseSet();
    saved.spreadingParameters.algorithm = "fairfield";
    saved.runName = "fairfield-run";
    ASSERT_TRUE(saved.SaveToFile(dir.File("fairfield.ini")));
    // An earlier value to compare with: an empty entry would not tell "kept" from "never written".
    stkConfig::WriteString("/LastOpened", "/earlier.ini");

    DialogAnswerer answer(wxID_OK);
    LogCapture log;
    main->chosenPath = dir.File("fairfield.ini");
    main->Menu("Load parameters");
    EXPECT_TRUE(log.Has(wxLOG_Error, "Unrecognized direction algorithm option.")) << log.Dump();
    EXPECT_EQ(stkConfig::ReadString("/LastOpened", ""), "/earlier.ini");
    // The file itself was read without trouble; the refusal comes while its set is being shown.
    // The run name is filled in before that point and therefore stays.
    EXPECT_EQ(main->m_textRunName->GetValue(), "fairfield-run");
}

TEST_F(FrameMainParameters, CancelledFileDialogsDoNothing) {
    DialogAnswerer answer(wxID_CANCEL);
    TempDir dir;
    // A usable path is given although the answer is Cancel, so a window that ignored the answer
    // would write this file and be found out.
    main->chosenPath = dir.File("never.ini");
    main->m_textRunName->ChangeValue("untouched");
    main->Menu("Load parameters");
    main->Menu("Save parameters");
    // Shows that both commands really opened their dialog. Without this the test would also pass
    // if the menu items did nothing.
    EXPECT_EQ(answer.Dialogs().size(), 2u);
    EXPECT_EQ(main->m_textRunName->GetValue(), "untouched");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("never.ini")));
    // The default comes back because the entry was not written in the empty store.
    EXPECT_EQ(stkConfig::ReadString("/LastOpened", ""), "");
}

// Saving: ".ini" is appended unless the extension is exactly "ini"; when the name with ".ini" added
// exists, the window asks first (the dialog never saw that name), and No leaves the file as it was.
TEST_F(FrameMainParameters, SaveParametersAppendsIniAndAsksBeforeReplacingTheAppendedName) {
    TempDir dir;
    stkParameters shown = BaseSet();
    shown.spreadingParameters.algorithm = "d8";
    shown.runName = "saved";
    ASSERT_TRUE(main->SetParamsToGui(shown));

    struct Case {
        const char* chosen;
        const char* written;
    };
    // The comparison of the extension minds the case of the letters, so "c.INI" does not count as
    // "ini" and gets a second ending.
    for (const Case& c : {Case{"a.ini", "a.ini"}, Case{"b", "b.ini"}, Case{"c.INI", "c.INI.ini"}}) {
        SCOPED_TRACE(c.chosen);
        DialogAnswerer answer(wxID_OK);
        main->chosenPath = dir.File(c.chosen);
        main->Menu("Save parameters");
        EXPECT_TRUE(main->dialogStyle & wxFD_SAVE);
        // This style lets the dialog itself ask before an existing file is replaced, but it can do
        // so only for the name typed. For "b" it does not look at "b.ini", and that gap is what
        // the window's own question covers.
        EXPECT_TRUE(main->dialogStyle & wxFD_OVERWRITE_PROMPT);
        EXPECT_EQ(main->dialogTitle, "Select a path to save the file");
        stkParameters loaded;
        ASSERT_TRUE(loaded.LoadFromFile(dir.File(c.written)));
        EXPECT_EQ(loaded.runName, "saved");
        EXPECT_EQ(stkConfig::ReadString("/LastOpened", ""), dir.File(c.written));
        EXPECT_EQ(answer.Dialogs().size(), 1u);  // the file dialog alone
    }

    // "b" again: "b.ini" exists, and the file dialog saw only "b". No keeps the file; Yes
    // replaces it.
    main->m_textRunName->ChangeValue("replaced");
    main->chosenPath = dir.File("b");
    // The bytes from before the refusal. Comparing them shows that the file was not rewritten, not
    // even with equal settings in another form.
    const std::string before = stktest::ReadFileBytes(dir.File("b.ini"));
    {
        // The answers are used in order: OK for the file dialog, then No for the question about
        // the appended name.
        DialogAnswerer answer({wxID_OK, wxID_NO});
        main->Menu("Save parameters");
        ASSERT_EQ(answer.Dialogs().size(), 2u);
        EXPECT_NE(answer.Dialogs()[1].message.find("b.ini already exists"), std::string::npos)
            << answer.Dialogs()[1].message;
        EXPECT_EQ(stktest::ReadFileBytes(dir.File("b.ini")), before);
    }
    {
        DialogAnswerer answer({wxID_OK, wxID_YES});
        main->Menu("Save parameters");
        EXPECT_EQ(answer.Dialogs().size(), 2u);
        stkParameters loaded;
        ASSERT_TRUE(loaded.LoadFromFile(dir.File("b.ini")));
        // The run name was "saved" in the first version of the file, so "replaced" proves that
        // this save went through.
        EXPECT_EQ(loaded.runName, "replaced");
    }
}

TEST_F(FrameMainParameters, FailedExtractionWritesNoFileAndKeepsTheLastOpenedFile) {
    TempDir dir;
    stkConfig::WriteString("/LastOpened", "/earlier.ini");
    // Two commas make the text unreadable as one number, whichever sign separates the decimals.
    main->m_textSourcesValue->ChangeValue("1,2,3");
    DialogAnswerer answer(wxID_OK);
    LogCapture log;
    main->chosenPath = dir.File("bad.ini");
    main->Menu("Save parameters");
    EXPECT_TRUE(log.Has(wxLOG_Error, "Wrong number format provided for the source value.")) << log.Dump();
    EXPECT_FALSE(wxFileName::FileExists(dir.File("bad.ini")));
    EXPECT_EQ(stkConfig::ReadString("/LastOpened", ""), "/earlier.ini");
}

// The four web pages are settings of the build, opened in the default browser; a browser that
// cannot be started is told.
TEST_F(FrameMainParameters, WebPagesOfTheHelpMenuOpenTheirSettings) {
    main->Menu("Support");
    main->Menu("Report a bug");
    main->Menu("Suggest improvement");
    main->Menu("Website");
    // The pages are recorded in the order of the four menu commands above. The extra parentheses
    // are needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ(main->openedPages,
              (std::vector<wxString>{GetSupportPage(), GetBugReportPage(), GetSuggestionPage(), GetWebsite()}));
    for (const wxString& page : main->openedPages) EXPECT_TRUE(page.StartsWith("https://")) << page;

    // The test window now reports that the browser did not start. Only a part of the message is
    // checked, so its wording may change around that part.
    main->browserOpens = false;
    LogCapture log;
    main->Menu("Website");
    EXPECT_TRUE(log.Contains("could not be opened")) << log.Dump();
}

// The help book is looked for in the folder "help" of the start-up folder (and beside the
// program): missing, the Help menu says so and where it looked; present, its contents are shown.
TEST(FrameMainHelp, HelpShowsTheBookOrSaysThatItIsMissing) {
    // Sets the start-up folder for a scope. A failed ASSERT returns from the test early, and the
    // destructor still puts the current directory back, so later tests do not look in a temporary
    // folder.
    struct StartupFolder {
        explicit StartupFolder(const std::string& folder) { SetStartupFolder(folder); }
        ~StartupFolder() { SetStartupFolder(wxGetCwd()); }
    };
    {
        TempDir empty;
        // Declared after the temporary folder and so destroyed before it: the setting is changed
        // back while the folder object still exists.
        StartupFolder start(empty.Path());
        // Built after the start-up folder is set. The fixture would have created its window in
        // SetUp, before the test could choose a folder, which is why this test does without it.
        TestMain* main = new TestMain();  // destroyed below
        main->Init();
        LogCapture log;
        main->Menu("Help");
        EXPECT_TRUE(log.Contains("\"Stavik_help.hhp\" was not found in the folder \"help\" of " + empty.Path()))
            << log.Dump();
        main->Destroy();
    }
    TempDir folder;
    ASSERT_TRUE(wxFileName::Mkdir(folder.File("help"), wxS_DIR_DEFAULT));
    const wxString source = wxString(STK_HELP_SOURCE_DIR);
    // The project file names the contents, the index and the page, so they are copied together
    // into the folder where the window looks.
    for (const char* file : {"Stavik_help.hhp", "Stavik_help.hhc", "Stavik_help.hhk", "index.html"}) {
        ASSERT_TRUE(wxCopyFile(source + "/" + file, folder.File("help/") + file)) << file;
    }
    StartupFolder start(folder.Path());
    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    LogCapture log;
    main->Menu("Help");
    // Gives the viewer a chance to handle its pending events before the search for it.
    stktest::ProcessEvents(100);
    wxHtmlHelpFrame* frame = nullptr;
    // The viewer is a top-level window of its own, so it is found by its type in the global list
    // that wxWidgets keeps.
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(window)) frame = help;
    }
    ASSERT_NE(frame, nullptr) << log.Dump();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    // The window closes the viewer as it goes.
    main->Destroy();
    // wxWidgets puts off deleting a destroyed frame until events are processed. Doing that here
    // ends the window and its viewer while the temporary help folder still exists, not during a
    // later test.
    stktest::ProcessEvents(100);
}

TEST_F(FrameMainParameters, ApplyThreadsNbTakesTheStoredNumber) {
    stkThreadsManager* threads = GetThreadsManager();
    ASSERT_NE(threads, nullptr);
    // A known start value that differs from the stored 7, so the first check cannot pass by
    // chance.
    threads->SetMaxThreadsNb(4);
    stkConfig::WriteLong("/Processing/ThreadsNb", 7);
    main->ApplyThreadsNb();
    EXPECT_EQ(threads->GetMaxThreadsNb(), 7);
    // Zero is not a usable number of threads. The call must then leave the manager as it was, so 7
    // stays.
    stkConfig::WriteLong("/Processing/ThreadsNb", 0);
    main->ApplyThreadsNb();
    EXPECT_EQ(threads->GetMaxThreadsNb(), 7);
    // The manager is reached through a global function and is not part of the fixture, so its
    // number has to be set back by hand for the tests that follow.
    threads->SetMaxThreadsNb(4);
}
