// The image, filter, binary-layer and analysis commands of the script
// language. Each reads its arguments also while skipping (so the cursor gets
// past them) but runs only when not skipping.
#include "binary/analyze_objects.h"
#include "binary/binarize.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "imaging/filter_commands.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "model/document.h"
#include "model/settings.h"
#include "script/script_errors.h"
#include "script/script_interpreter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A keyword that includes its empty parentheses, and the command run when it matches.
struct PlainCommand {
    const char* keyword;
    bool (*run)();
};

// Commands that need only an image; they take no arguments, so MatchKeyword on the full text with
// "()" recognises them.
const PlainCommand ImageCommands[] = {
    {"CONTRASTAUTOFIX()", [] { return ContrastAutoFix(); }},
    {"BACKGROUNDCORRECTION()", [] { return BackgroundCorrection(); }},
    {"DESPECKLE()", [] { return Despeckle(); }},
    {"GRAYSCALE()", [] { return ConvertToGrayscale(); }},
    {"INVERT()", [] { return InvertChannels(7); }},
};

// Commands that need an existing binary layer as well as an image, checked through
// BinaryLayerMissing.
const PlainCommand BinaryLayerCommands[] = {
    {"MORPHDILATE()", [] { return Morphology(MorphologyKind::Dilate); }},
    {"MORPHERODE()", [] { return Morphology(MorphologyKind::Erode); }},
    {"MORPHOPEN()", [] { return Morphology(MorphologyKind::Open); }},
    {"MORPHCLOSE()", [] { return Morphology(MorphologyKind::Close); }},
    {"NOISEREDUCTION()", [] { return NoiseReduction(); }},
};

struct SizedFilter {
    const char* prefix;
    FilterKind kind;
};

// Prefixes end at the open parenthesis; ReadSizeArgument reads the rest of the call.
const SizedFilter SizedFilters[] = {
    {"MINIMUMFILTER(", FilterKind::Minimum},
    {"MAXIMUMFILTER(", FilterKind::Maximum},
    {"MEANFILTER(", FilterKind::ArithmeticMean},
    {"MEDIANFILTER(", FilterKind::Median},
    {"GEOMETRICMEANFILTER(", FilterKind::GeometricMean},
    {"HARMONICMEANFILTER(", FilterKind::HarmonicMean},
    {"MIDPOINTFILTER(", FilterKind::Midpoint},
    {"RANGEFILTER(", FilterKind::Range},
};

// A window size as scripts give it: below 3 it is 3, otherwise made odd.
int OddSize(double value) {
    // Clamped to ±1e6 so the cast to int cannot overflow, then truncated: 2.9 gives 3, 4.5 gives 5
    // and 7 stays 7.
    const int size = static_cast<int>(std::trunc(std::clamp(value, -1.0e6, 1.0e6)));
    return size < 3 ? 3 : (size | 1);
}

// A brightness of -100..100 as a Selective Color Brightness position:
// 0..512, 256 leaving the channel unchanged.
int BrightnessPosition(double value) {
    // Truncates toward zero, then maps linearly: -100 gives 0, 0 gives 256, 100 gives 512, and 20
    // gives 120*512/200 = 307.
    return (static_cast<int>(value) + 100) * 512 / 200;
}

} // namespace

// While skipping nothing is reported, so the caller still parses the arguments; otherwise a
// missing image fails the script and the caller returns at once.
bool ScriptInterpreter::ImageMissing() {
    if (flags.skipping || TheDocument().hasImage())
        return false;
    Fail(script_error::NoImage);
    return true;
}

// Same pattern for commands that need a binary layer, which also requires an image.
bool ScriptInterpreter::BinaryLayerMissing() {
    if (flags.skipping || (TheDocument().hasImage() && TheDocument().binaryLayer.exists()))
        return false;
    Fail(script_error::NoBinaryLayer);
    return true;
}

// Reads comma-separated numbers up to the closing parenthesis into values, which must hold `most`
// entries, and returns how many were read. An empty list gives 0; "(5 2)" fails with
// MissingListSeparator after 5, and "(1,2,3)" with most 2 fails with ExpectedCloseParenthesis
// after 2.
int ScriptInterpreter::ReadNumberList(double* values, int most) {
    SkipBlanks();
    if (Match(")"))
        return 0;
    int count = 0;
    for (;;) {
        values[count++] = ReadNumberArgument();
        // On failure the count so far is returned; callers check failed() before using it.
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

// Accepts none or two numbers; with none, values keep the caller's defaults, and a single number
// is an error.
bool ScriptInterpreter::ReadOptionalPair(double* values) {
    const int count = ReadNumberList(values, 2);
    if (!failed() && count == 1)
        Fail(script_error::MissingListSeparator);
    return !failed();
}

bool ScriptInterpreter::ExecuteCommand() {
    // Saved so an unrecognised statement can be handed back with the cursor unmoved.
    const int start = position();
    for (const PlainCommand& command : ImageCommands) {
        if (!MatchKeyword(command.keyword))
            continue;
        // The skip check is repeated because ImageMissing returns false while skipping.
        if (!ImageMissing() && !flags.skipping)
            command.run();
        return true;
    }

    for (const PlainCommand& command : BinaryLayerCommands) {
        if (!MatchKeyword(command.keyword))
            continue;
        if (!BinaryLayerMissing() && !flags.skipping)
            command.run();
        return true;
    }

    // ROTATE( is tried first and FLIP( only when it does not match; rotate records which one
    // matched.
    const bool rotate = Match("ROTATE(");
    if (rotate || Match("FLIP(")) {
        if (ImageMissing())
            return true;
        SkipBlanks();
        std::optional<TransformKind> kind;
        // The direction word must fit the command: ROTATE(VERTICAL) fails with
        // ExpectedLeftOrRight.
        if (rotate && Match("LEFT"))
            kind = TransformKind::RotateLeft;
        else if (rotate && Match("RIGHT"))
            kind = TransformKind::RotateRight;
        else if (!rotate && Match("VERTICAL"))
            kind = TransformKind::FlipVertical;
        else if (!rotate && Match("HORIZONTAL"))
            kind = TransformKind::FlipHorizontal;
        if (!kind) {
            Fail(rotate ? script_error::ExpectedLeftOrRight
                        : script_error::ExpectedVerticalOrHorizontal);
            return true;
        }
        SkipBlanks();
        if (!Match(")")) {
            Fail(script_error::ExpectedCloseParenthesis);
            return true;
        }
        if (!flags.skipping)
            RotateFlip(*kind, TransformCaller::Script);
        return true;
    }

    for (const SizedFilter& filter : SizedFilters) {
        if (!Match(filter.prefix))
            continue;
        if (ImageMissing())
            return true;
        // Errors from ReadSizeArgument show up through failed().
        const int size = ReadSizeArgument();
        if (!failed() && !flags.skipping)
            ApplyNeighbourhoodFilter(filter.kind, size);
        return true;
    }

    if (Match("CONTRAHARMONICMEANFILTER(")) {
        if (ImageMissing())
            return true;
        // Defaults: window 3 and order 0 when the call has no arguments.
        double arguments[2] = {3.0, 0.0};
        if (!ReadOptionalPair(arguments))
            return true;
        if (!flags.skipping)
            ApplyNeighbourhoodFilter(FilterKind::ContraharmonicMean, OddSize(arguments[0]), 0,
                                     arguments[1]);
        return true;
    }

    if (Match("SHARPEN(")) {
        if (ImageMissing())
            return true;
        // Defaults: window 3 and effect 50, so SHARPEN() runs ApplySharpen(3, 0.5); the window
        // passes through OddSize.
        double arguments[2] = {3.0, 50.0};
        if (!ReadOptionalPair(arguments))
            return true;
        // The negated form also refuses a NaN effect.
        if (!(arguments[1] >= 0.0 && arguments[1] <= 100.0)) {
            FailUnlessSkipping(script_error::EffectOutOfRange);
            return true;
        }
        if (!flags.skipping)
            ApplySharpen(OddSize(arguments[0]), arguments[1] / 100.0);
        return true;
    }

    if (Match("BINARIZE(") || Match("BINARISE(")) {
        if (ImageMissing())
            return true;
        double thresholds[2] = {0.0, 0.0};
        // Zero, one or two thresholds, later truncated to int.
        const int count = ReadNumberList(thresholds, 2);
        if (failed())
            return true;
        for (int i = 0; i < count; ++i) {
            if (!(thresholds[i] >= 0.0 && thresholds[i] <= 255.0)) {
                FailUnlessSkipping(script_error::BinarizeOutOfRange);
                return true;
            }
        }
        if (flags.skipping)
            return true;
        RefreshDisplayIfPixelsWritten();
        if (count == 0) {
            BinarizeDocumentAutomatically();
        } else {
            const int first = static_cast<int>(thresholds[0]);
            // A single threshold t pairs with 0 and gives 0..t; two are put in order, so
            // BINARIZE(200, 50) uses 50..200.
            const int second = count == 2 ? static_cast<int>(thresholds[1]) : 0;
            BinarizeDocument(std::min(first, second), std::max(first, second));
        }
        return true;
    }

    if (Match("STRETCHHISTOGRAM(")) {
        if (ImageMissing())
            return true;
        double percent[2] = {0.0, 0.0};
        if (!ReadOptionalPair(percent))
            return true;
        for (double value : percent) {
            // Each percentage must be at least 0 and below 100; STRETCHHISTOGRAM() passes 0 and 0.
            if (!(value >= 0.0 && value < 100.0)) {
                FailUnlessSkipping(script_error::PercentOutOfRange);
                return true;
            }
        }
        if (!flags.skipping) {
            RefreshDisplayIfPixelsWritten();
            StretchByPercent(percent[0], percent[1]);
        }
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
            // Steps back one character so the error points at the ')' just consumed; BRIGHTNESS
            // needs at least one number.
            setPosition(position() - 1);
            Fail(script_error::ExpectedNumber);
            return true;
        }
        // Two numbers are refused; the call takes one for all channels or one per channel.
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
    // Unlike the image commands these setters check for no image, so they work before one is open.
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
        // A value of 0 switches the limit off and keeps the stored value; any other value switches
        // it on and stores it.
        analysis.*limit.on = value != 0.0;
        if (value != 0.0)
            analysis.*limit.value = value;
        return true;
    }

    if (Match("ANALYZEOBJECTS()") || Match("ANALYSEOBJECTS()")) {
        // While skipping neither the layer nor the limits are checked.
        if (BinaryLayerMissing() || flags.skipping)
            return true;
        const AnalysisSettings& analysis = TheSettings().analysis;
        // Reversed limits fail the script here, whereas a command list only reports them and goes
        // on.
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

    // False with the cursor back at the start: none of these commands begins here.
    setPosition(start);
    return false;
}
