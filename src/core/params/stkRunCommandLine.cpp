/*
 * Turns a parameter set into the words of a command line, and words into one line of shell text.
 * The words come in a fixed order: the run and its sources, the options of the three models, the
 * outputs, the chunk, then the settings. Option names are written through small lambdas that
 * GetRunCommandWords also hands to AddModelWords, so both append to the same list. Quoting is a
 * separate last step: the words themselves hold raw values, and only QuoteCommandLine adds quotes.
 */
#include "params/stkRunCommandLine.h"

#include <functional>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkModelNames.h"
#include "base/stkNumberFormat.h"
#include "params/stkOutputTypes.h"
#include "params/stkParameters.h"

namespace {

// The options of the three models: only those of the chosen ones. Logs a name it does not know.
bool AddModelWords(const stkParameters& p, const std::function<void(const char*, const wxString&)>& text,
                   const std::function<void(const char*, double)>& number) {
    // Each of the three parts looks its model up before writing anything of it, because the model
    // found decides which options follow. Options of the other models may still hold values in the
    // parameters; they are left out.
    const SpreadingParameters& spreading = p.spreadingParameters;
    stkSpreadingModel spreadingModel;
    if (!FindModel(spreading.algorithm, spreadingModel)) {
        wxLogError(_("Unknown spreading algorithm : %s"), spreading.algorithm);
        return false;
    }
    text("spreading-algo", spreading.algorithm);
    if (spreadingModel == stkSpreadingModel::Holmgren) {
        number("holmgren-x", spreading.holmgrenExponent);
        number("holmgren-dh", spreading.holmgrenDh);
    } else if (spreadingModel == stkSpreadingModel::Gamma) {
        number("gamma-x", spreading.gammaExponent);
        number("gamma-threshold", spreading.gammaThreshold);
    }

    const PersistenceParameters& persistence = p.persistenceParameters;
    stkPersistenceModel persistenceModel;
    if (!FindModel(persistence.algorithm, persistenceModel)) {
        wxLogError(_("Unknown persistence algorithm : %s"), persistence.algorithm);
        return false;
    }
    text("persistence-algo", persistence.algorithm);
    // Any persistence model other than Weights is described by its memory length and opening, so a
    // new model lands in the second branch unless it gets one of its own.
    if (persistenceModel == stkPersistenceModel::Weights) {
        text("weights", persistence.weightsOption);
    } else {
        text("memory-length", wxString::Format("%d", persistence.memoryLength));
        number("memory-opening", persistence.memoryOpening);
    }

    const FrictionParameters& friction = p.frictionParameters;
    stkFrictionModel frictionModel;
    if (!FindModel(friction.algorithm, frictionModel)) {
        wxLogError(_("Unknown friction algorithm : %s"), friction.algorithm);
        return false;
    }
    text("friction-algo", friction.algorithm);
    switch (frictionModel) {
        case stkFrictionModel::ReachAngle: number("reach-angle", friction.reachAngle); break;
        case stkFrictionModel::VariableReachAngle: text("reach-angles", p.reachAnglesPath); break;
        case stkFrictionModel::Perla:
            number("perla-mu", friction.perlaMu);
            number("perla-md", friction.perlaMd);
            break;
    }
    // The limit applies to whichever friction model was chosen, hence its place after the switch.
    // Only an exact 0 is left out; a negative limit, which also means none, is still written.
    if (friction.maxVelocity != 0.0) number("max-velocity", friction.maxVelocity);
    return true;
}

// The output folder as the usage asks for it, without its ending separator (the root stays "/").
wxString WithoutEndingSeparator(const wxString& folder) {
    // Stopping at one character keeps the root, and the length test also keeps Last() from being
    // called on an empty text. "/data/out//" becomes "/data/out".
    wxString bare = folder;
    while (bare.length() > 1 && wxFileName::IsPathSeparator(bare.Last())) bare.RemoveLast();
    return bare;
}

}  // namespace

bool GetRunCommandWords(const stkParameters& p, const stkRunCommandSettings& settings, std::vector<wxString>& words) {
    // The words are gathered in a local list and handed over at the end, so the caller's list is
    // unchanged when a model name is unknown.
    std::vector<wxString> made = {"stavik"};
    auto text = [&made](const char* option, const wxString& value) {
        made.push_back(wxString("--") + option + "=" + value);
    };
    auto number = [&text](const char* option, double value) { text(option, FormatDouble(value)); };
    auto flag = [&made](const char* option) { made.push_back(wxString("--") + option); };

    text("run-name", p.runName);
    text("dem", p.demPath);
    text("sources", p.sourcesPath);
    // Condition and value share one word: GE with 2.5 gives "--sources-val=ge2.5".
    text("sources-val", ConditionToString(p.sourceCondition).Lower() + FormatDouble(p.sourceValue));
    if (p.useSourceValue) flag("use-source-value");
    if (!AddModelWords(p, text, number)) return false;

    text("output-path", WithoutEndingSeparator(p.outputDir));
    wxString outputs;
    // The numbers follow the order of the output table. With no output selected the word is still
    // written, with nothing after its "=".
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        if (!p.outputParameters.IsSelected(output.type)) continue;
        if (!outputs.empty()) outputs += ",";
        outputs += wxString::Format("%d", output.commandLineNumber);
    }
    text("output", outputs);
    // A run in one piece gets neither chunk word; the two are given together or not at all.
    if (p.chunksNb > 1) {
        text("chunks-nb", wxString::Format("%d", p.chunksNb));
        text("chunk", wxString::Format("%d", p.chunk));
    }
    if (settings.threadsNb > 0) text("threads-nb", wxString::Format("%d", settings.threadsNb));
    // The settings that change the results, where the parameters fix them (a run has them all,
    // filled from the preferences when it started); a trailing '-' turns a switch off.
    const ProcessingParameters& processing = p.processingParameters;
    // These tests ask whether a setting is set, not whether it is true: a switch set to false is
    // written with its '-', and only an unset one is left out.
    if (processing.precision) number("precision", *processing.precision);
    if (processing.avoidStraightPatterns) {
        flag(*processing.avoidStraightPatterns ? "avoid-straight-patterns" : "avoid-straight-patterns-");
    }
    if (processing.zeroIsNodata) flag(*processing.zeroIsNodata ? "enable-nodata" : "enable-nodata-");
    // Both settings are on by default, so a word is needed only to turn one off.
    if (!settings.sparse) flag("disable-sparse");
    if (!settings.compress) flag("disable-compress");
    words = made;
    return true;
}

wxString QuoteCommandLine(const std::vector<wxString>& arguments) {
    static const wxString kPlain = "_-.,/:=+@%";
    wxString line;
    for (const wxString& argument : arguments) {
        // An empty argument counts as not plain and becomes '' in the line; written bare it would
        // vanish and the shell would read one word fewer.
        bool plain = !argument.empty();
        for (wxUniChar c : argument) {
            // The ASCII test comes first because wxIsalnum can also accept accented letters, which
            // have to be quoted.
            if (!(c.IsAscii() && (wxIsalnum(c) || kPlain.Find(c) != wxNOT_FOUND))) plain = false;
        }
        if (!line.empty()) line += ' ';
        if (plain) {
            line += argument;
        } else {
            // Inside single quotes only the quote itself needs a way out: close, escaped quote, reopen.
            wxString quoted = argument;
            // For example, it's becomes 'it'\''s'.
            quoted.Replace("'", "'\\''");
            line += "'" + quoted + "'";
        }
    }
    return line;
}
