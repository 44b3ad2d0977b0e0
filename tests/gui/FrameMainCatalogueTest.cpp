// The main window's parameter form as the model catalogue gives it: every offered entry in its
// choice with its panel's labels, every entry shown and read back the same, and every value the
// checks refuse told by the field that holds it, with nothing queued and no run folder made.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogAnswerer.h"
#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "WindowCapture.h"
#include "base/stkNumberFormat.h"
#include "params/stkModelCatalogue.h"
#include "params/stkParameters.h"
#include "stkLogGui.h"
#include "stkParameterPanel.h"

using stktest::DialogAnswerer;
using stktest::LogCapture;
using stktest::TempDir;
using stktest::TestMain;

using stktest::Choose;
using stktest::Click;
using stktest::PanelLabels;

namespace {

wxChoice* ChoiceOf(TestMain* main, stkModelKind kind) {
    switch (kind) {
        case stkModelKind::Friction: return main->m_choiceFrictionAlgo;
        case stkModelKind::Persistence: return main->m_choicePersistenceAlgo;
        case stkModelKind::Spreading:
        default: return main->m_choiceDirAlgo;
    }
}

wxPanel* PanelOf(TestMain* main, stkModelKind kind) {
    switch (kind) {
        case stkModelKind::Friction: return main->m_panelFrictionAlgo;
        case stkModelKind::Persistence: return main->m_panelPersistenceAlgo;
        case stkModelKind::Spreading:
        default: return main->m_panelDirAlgo;
    }
}

std::vector<const stkWindowEntry*> OfferedEntries(stkModelKind kind) {
    std::vector<const stkWindowEntry*> offered;
    for (const stkWindowEntry* entry : GetWindowEntries(kind)) {
        if (entry->offered) offered.push_back(entry);
    }
    return offered;
}

bool IsNumber(const stkModelOption& option) {
    return option.kind == stkOptionKind::Number || option.kind == stkOptionKind::WholeNumber;
}

// A value well inside the option's range.
double Inside(const stkModelOption& option) {
    const double low = option.range.low.value;
    const double high = option.range.high.value;
    if (option.kind == stkOptionKind::WholeNumber) return std::ceil(low) + 1;
    if (std::isfinite(low) && std::isfinite(high)) return low + (high - low) / 4;
    if (std::isfinite(low)) return low + 2;
    return std::isfinite(high) ? high - 2 : 1;
}

// The nearest values outside the range at each of its ends.
std::vector<double> Outside(const stkModelOption& option) {
    const double step = option.kind == stkOptionKind::WholeNumber ? 1 : 0.5;
    const stkBound& low = option.range.low;
    const stkBound& high = option.range.high;
    std::vector<double> values;
    if (std::isfinite(low.value)) values.push_back(low.included ? low.value - step : low.value);
    if (std::isfinite(high.value)) values.push_back(high.included ? high.value + step : high.value);
    return values;
}

// A set that the window shows with the entry chosen, every field of the entry in its range, the
// other models those of a valid set.
stkParameters SetOfEntry(const stkParameters& base, const stkWindowEntry& entry) {
    stkParameters p = base;
    GetAlgorithm(p, entry.kind) = entry.word;
    for (size_t i = 0; i < entry.fieldsNb; ++i) {
        const stkModelOption& option = GetOption(entry.fields[i].option);
        switch (option.kind) {
            case stkOptionKind::Number: option.number(p) = Inside(option); break;
            case stkOptionKind::WholeNumber: option.wholeNumber(p) = static_cast<int>(Inside(option)); break;
            case stkOptionKind::Word: option.text(p) = option.words[option.wordsNb - 1]; break;
            case stkOptionKind::Path:
            default: option.text(p) = base.demPath; break;
        }
    }
    if (entry.fixes) GetOption(entry.fixedOption).number(p) = entry.fixedValue;
    return p;
}

class FrameMainCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        main = new TestMain();  // destroyed in TearDown
        main->Init();
        base = stktest::ValidRecord(dir);
        base.outputParameters = OutputParameters();
        base.outputParameters.Select(SusceptibilityMax);
    }
    void TearDown() override { main->Destroy(); }

    TempDir dir;
    stkParameters base;
    TestMain* main = nullptr;
};

// Shows the log's errors in message boxes, as the program does, while it exists.
class WindowLog {
  public:
    WindowLog() : m_previous(wxLog::SetActiveTarget(new stkLogGui())) {}  // owned by the log
    ~WindowLog() { delete wxLog::SetActiveTarget(m_previous); }

  private:
    wxLog* m_previous;
};

}  // namespace

TEST_F(FrameMainCatalogue, EveryOfferedEntryIsInItsChoiceWithItsPanel) {
    for (stkModelKind kind : GetModelKinds()) {
        const std::vector<const stkWindowEntry*> offered = OfferedEntries(kind);
        wxChoice* choice = ChoiceOf(main, kind);
        ASSERT_EQ(choice->GetCount(), offered.size());
        for (size_t i = 0; i < offered.size(); ++i) {
            const stkWindowEntry& entry = *offered[i];
            SCOPED_TRACE(entry.label);
            EXPECT_EQ(choice->GetString(static_cast<unsigned>(i)).utf8_string(), entry.label);
            Choose(choice, static_cast<int>(i));
            std::vector<std::string> labels;
            for (size_t f = 0; f < entry.fieldsNb; ++f) labels.push_back(entry.fields[f].label);
            EXPECT_EQ(PanelLabels(PanelOf(main, kind)), labels);
            auto* panel = dynamic_cast<stkParameterPanel*>(PanelOf(main, kind));
            if (entry.fieldsNb == 0) {
                EXPECT_EQ(PanelOf(main, kind), nullptr);
            } else {
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(&panel->GetEntry(), &entry);
            }
        }
    }
}

// Every entry, shown with values in its fields' ranges, is chosen again and read back to the bit.
TEST_F(FrameMainCatalogue, EveryEntryComesBackAsShown) {
    for (stkModelKind kind : GetModelKinds()) {
        const std::vector<const stkWindowEntry*> offered = OfferedEntries(kind);
        for (size_t i = 0; i < offered.size(); ++i) {
            const stkWindowEntry& entry = *offered[i];
            SCOPED_TRACE(entry.label);
            const stkParameters shown = SetOfEntry(base, entry);
            LogCapture log;
            ASSERT_TRUE(main->SetParamsToGui(shown)) << log.Dump();
            EXPECT_EQ(ChoiceOf(main, kind)->GetSelection(), static_cast<int>(i));
            stkParameters back;
            ASSERT_TRUE(main->ExtractParamsFromGui(back)) << log.Dump();
            EXPECT_EQ(GetAlgorithm(back, kind), entry.word);
            for (const stkModelOption* option : GetOptionsInUse(shown, kind)) {
                SCOPED_TRACE(option->commandLineName);
                if (IsNumber(*option)) {
                    EXPECT_EQ(option->GetNumber(back), option->GetNumber(shown));
                } else {
                    EXPECT_EQ(option->GetText(back), option->GetText(shown));
                }
            }
        }
    }
}

// A value out of its range is refused by the door into a run, in a message box that names the
// field and its entry, before any run is queued or any folder made.
TEST_F(FrameMainCatalogue, ValueTheChecksRefuseIsToldByItsFieldAndQueuesNothing) {
    struct Case {
        std::string what;
        const stkWindowEntry* entry;
        size_t field;     // of the entry; the velocity limit when the entry is null
        wxString typed;
        std::string where;  // what the message says after the value
    };
    std::vector<Case> cases;
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkWindowEntry* entry : OfferedEntries(kind)) {
            for (size_t f = 0; f < entry->fieldsNb; ++f) {
                const stkModelOption& option = GetOption(entry->fields[f].option);
                if (!IsNumber(option)) continue;
                const std::string where =
                    std::string(" in the field \"") + entry->fields[f].label + "\" of " + entry->label;
                for (double bad : Outside(option)) {
                    const std::string typed = FormatDouble(bad).utf8_string();
                    cases.push_back({std::string(entry->label) + " " + entry->fields[f].label + " " + typed, entry, f,
                                     typed, typed + where});
                }
            }
        }
    }
    // A checked velocity limit must be above 0: 0 is no "none" there.
    for (const char* typed : {"0", "-5"}) {
        cases.push_back({std::string("velocity ") + typed, nullptr, 0, typed,
                         std::string(typed) + " in the field \"velocity <\""});
    }
    // The walk reaches the reach angle's open upper end, which the engine alone used to refuse.
    ASSERT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [](const Case& c) { return c.where == "90 in the field \"angle =\" of Travel angle"; }));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stkParameters shown = base;
        if (c.entry) shown = SetOfEntry(base, *c.entry);
        shown.frictionParameters.maxVelocity = 30;
        ASSERT_TRUE(main->SetParamsToGui(shown));
        if (c.entry) {
            auto* panel = dynamic_cast<stkParameterPanel*>(PanelOf(main, c.entry->kind));
            ASSERT_NE(panel, nullptr);
            panel->TextOf(c.entry->fields[c.field].option)->ChangeValue(c.typed);
        } else {
            main->m_textMaxVelocity->ChangeValue(c.typed);
        }
        DialogAnswerer answer(wxID_OK);
        {
            WindowLog windowLog;
            Click(main->m_buttonAddToQueue);
            wxLog::FlushActive();
        }
        ASSERT_EQ(answer.Dialogs().size(), 1u);
        const std::string& message = answer.Dialogs()[0].message;
        EXPECT_NE(message.find("(" + c.where + ")."), std::string::npos) << message;
        EXPECT_EQ(main->GetRunQueue().GetRunsNb(), 0u);
        EXPECT_FALSE(wxFileName::DirExists(shown.GetRunOutputDir()));
        EXPECT_FALSE(wxFileName::DirExists(shown.outputDir));
    }
}
