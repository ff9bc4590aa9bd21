// The image, filter, binary-layer and analysis commands of the script
// language. Each reads its arguments also while skipping (so the cursor gets
// past them) but runs only when not skipping.
#include "binary/analyze_objects.h"
#include "document/document.h"
#include "imaging/image_commands.h"
#include "script/script_errors.h"
#include "script/script_interpreter.h"
#include "shell/settings.h"

#include <cmath>

namespace {

struct PlainCommand {
    const char* keyword;
    bool (*run)();
};

const PlainCommand ImageCommands[] = {
    {"CONTRASTAUTOFIX()", [] { return ContrastAutoFix(); }},
    {"BACKGROUNDCORRECTION()", [] { return BackgroundCorrection(); }},
    {"DESPECKLE()", [] { return Despeckle(); }},
    {"GRAYSCALE()", [] { return ConvertToGrayscale(); }},
    {"INVERT()", [] { return InvertChannels(7); }},
};

// A brightness of -100..100 as a Selective Color Brightness position:
// 0..512, 256 leaving the channel unchanged.
int BrightnessPosition(double value) {
    return (static_cast<int>(value) + 100) * 512 / 200;
}

} // namespace

bool ScriptInterpreter::ImageMissing() {
    if (flags.skipping || TheDocument().hasImage())
        return false;
    Fail(script_error::NoImage);
    return true;
}

bool ScriptInterpreter::BinaryLayerMissing() {
    if (flags.skipping || (TheDocument().hasImage() && TheDocument().binaryLayer.exists()))
        return false;
    Fail(script_error::NoBinaryLayer);
    return true;
}

int ScriptInterpreter::ReadNumberList(double* values, int most) {
    SkipBlanks();
    if (Match(")"))
        return 0;
    int count = 0;
    for (;;) {
        values[count++] = ReadNumberArgument();
        if (failed())
            return count;
        if (Match(")"))
            return count;
        if (count == most || !Match(",")) {
            Fail(count == most ? script_error::ExpectedCloseParenthesis
                               : script_error::MissingListSeparator);
            return count;
        }
    }
}

bool ScriptInterpreter::ExecuteCommand() {
    const int start = position();
    for (const PlainCommand& command : ImageCommands) {
        if (!MatchKeyword(command.keyword))
            continue;
        if (!ImageMissing() && !flags.skipping)
            command.run();
        return true;
    }

    if (Match("STRETCHHISTOGRAM(")) {
        if (ImageMissing())
            return true;
        double percent[2] = {0.0, 0.0};
        const int count = ReadNumberList(percent, 2);
        if (failed())
            return true;
        if (count == 1) {
            Fail(script_error::MissingListSeparator);
            return true;
        }
        for (double value : percent) {
            if (!(value >= 0.0 && value < 100.0)) {
                FailUnlessSkipping(script_error::PercentOutOfRange);
                return true;
            }
        }
        if (!flags.skipping)
            StretchByPercent(percent[0], percent[1]);
        return true;
    }

    if (Match("BRIGHTNESS(")) {
        if (ImageMissing())
            return true;
        double levels[3] = {0.0, 0.0, 0.0};
        const int count = ReadNumberList(levels, 3);
        if (failed())
            return true;
        if (count == 0) {
            setPosition(position() - 1);
            Fail(script_error::ExpectedNumber);
            return true;
        }
        if (count == 2) {
            Fail(script_error::MissingListSeparator);
            return true;
        }
        if (count == 1)
            levels[1] = levels[2] = levels[0];
        for (double value : levels) {
            if (!(value >= -100.0 && value <= 100.0)) {
                FailUnlessSkipping(script_error::BrightnessOutOfRange);
                return true;
            }
        }
        if (!flags.skipping)
            ApplySelectiveColorBrightness(BrightnessPosition(levels[0]),
                                          BrightnessPosition(levels[1]),
                                          BrightnessPosition(levels[2]));
        return true;
    }

    if (Match("SETEXCLUDEBORDEROBJECTS(")) {
        const double value = ReadNumberArgument();
        if (!failed() && !Match(")"))
            Fail(script_error::ExpectedCloseParenthesis);
        if (!failed() && !flags.skipping)
            TheSettings().analysis.excludeBorderObjects = value == 1.0;
        return true;
    }
    struct Limit {
        const char* prefix;
        bool AnalysisSettings::*on;
        double AnalysisSettings::*value;
    };
    static constexpr Limit limits[] = {
        {"SETMINIMUMAREA(", &AnalysisSettings::minimumAreaOn, &AnalysisSettings::minimumArea},
        {"SETMAXIMUMAREA(", &AnalysisSettings::maximumAreaOn, &AnalysisSettings::maximumArea},
        {"SETMINIMUMLENGTH(", &AnalysisSettings::minimumLengthOn, &AnalysisSettings::minimumLength},
        {"SETMAXIMUMLENGTH(", &AnalysisSettings::maximumLengthOn, &AnalysisSettings::maximumLength},
    };
    for (const Limit& limit : limits) {
        if (!Match(limit.prefix))
            continue;
        const double value = ReadNumberArgument();
        if (!failed() && !Match(")"))
            Fail(script_error::ExpectedCloseParenthesis);
        if (failed() || flags.skipping)
            return true;
        AnalysisSettings& analysis = TheSettings().analysis;
        analysis.*limit.on = value != 0.0;
        if (value != 0.0)
            analysis.*limit.value = value;
        return true;
    }

    if (Match("ANALYZEOBJECTS()") || Match("ANALYSEOBJECTS()")) {
        if (BinaryLayerMissing() || flags.skipping)
            return true;
        const AnalysisSettings& analysis = TheSettings().analysis;
        if (analysis.minimumAreaOn && analysis.maximumAreaOn &&
            analysis.minimumArea >= analysis.maximumArea) {
            Fail(script_error::AreaLimitsReversed);
            return true;
        }
        if (analysis.minimumLengthOn && analysis.maximumLengthOn &&
            analysis.minimumLength >= analysis.maximumLength) {
            Fail(script_error::LengthLimitsReversed);
            return true;
        }
        AnalyzeObjects(tool::Area, analysis);
        return true;
    }

    setPosition(start);
    return false;
}
