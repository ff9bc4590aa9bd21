/*
 * Runs a plain-text command list line by line: RunCommandListLines turns carriage returns into
 * line breaks, SplitLine cuts each line into at most four space-separated words, and a
 * CommandListRun dispatches the first word, case-insensitively, to an image, filter, binary-layer
 * or analysis call. Argument words are parsed with Integer or Number; a failing check reports
 * through the optional callback and stops the list, while some commands quietly fall back to
 * defaults. Analysis limits live in the shared settings, so a limit set on one line applies to
 * later AnalyzeObjects lines.
 */
#include "script/command_list.h"

#include "binary/analyze_objects.h"
#include "binary/binarize.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "imaging/filter_commands.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "measure/object_operations.h"
#include "model/settings.h"
#include "utilkit/utilkit.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

constexpr int MaxWords = 4;
constexpr int MaxWordLength = 255;

// Words past the fourth are dropped and each word is cut to 255 characters, so "MedianFilter 5 x y
// z" keeps four words, MedianFilter then sees size() 4 and falls back to window 3.
QStringList SplitLine(const QString& line) {
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() > MaxWords)
        words.resize(MaxWords);
    for (QString& word : words)
        word.truncate(MaxWordLength);
    return words;
}

// Whole-word comparison ignoring case: "rotate" and "ROTATE" match "Rotate", but "Rotates" does
// not.
bool Is(const QString& word, const char* name) {
    return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// StrToInteger keeps the leading integer even when the rest is no number.
std::optional<int> Integer(const QString& word, int* leading = nullptr) {
    const std::u16string text = word.toStdU16String();
    int32_t value = 0;
    const bool whole = StrToInteger(text.c_str(), &value);
    if (leading)
        *leading = value;
    // Only a word StrToInteger accepts as a whole gives a value; for a word like "5px" this
    // returns nullopt while *leading still receives the leading integer, which the filter commands
    // rely on.
    return whole ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> Number(const QString& word) {
    const std::u16string text = word.toStdU16String();
    double value = 0.0;
    return StrToDouble(text.c_str(), &value) ? std::optional<double>(value) : std::nullopt;
}

const char RotateUsage[] = "Rotate command requires one\nof the following parameters:\nleft\nright";
const char FlipUsage[] =
    "Flip command requires one\nof the following parameters:\nvertical\nhorizontal";
const char BrightnessUsage[] =
    "Brightness command expects values for red, green and blue components.";

// Holds only the report callback for one run; each command method returns false to stop the list
// and true to go on, even after a message.
class CommandListRun {
public:
    // report_ is a reference, so the callback passed in must outlive the run; RunCommandListLines
    // keeps its parameter alive for the whole loop.
    explicit CommandListRun(const std::function<void(const QString&)>& report) : report_(report) {}

    // False when the line's command failed and the list must stop.
    bool RunLine(const QStringList& words);

private:
    bool Fail(const QString& message) {
        if (report_)
            report_(message);
        return false;
    }
    void Tell(const QString& message) {
        if (report_)
            report_(message);
    }
    // Prefixes the usage text with the rejected word, e.g. "Illegal parameter 'up'" followed by
    // the Rotate usage.
    bool Illegal(const QString& word, const char* usage) {
        return Fail(QStringLiteral("Illegal parameter '%1'\n\n").arg(word) +
                    QString::fromLatin1(usage));
    }

    bool QuarterTurn(const QStringList& words, bool rotate);
    bool Sharpen(const QStringList& words);
    bool Binarize(const QStringList& words);
    bool Brightness(const QStringList& words);
    bool Analyze(const QStringList& words);

    const std::function<void(const QString&)>& report_;
};

// Shared by Rotate and Flip: exactly one parameter, which must be a keyword of the matching
// command, so "Rotate vertical" is refused.
bool CommandListRun::QuarterTurn(const QStringList& words, bool rotate) {
    const char* usage = rotate ? RotateUsage : FlipUsage;
    if (words.size() != 2)
        return Fail(QString::fromLatin1(usage));
    const QString& word = words[1];
    std::optional<TransformKind> kind;
    if (rotate && Is(word, "left"))
        kind = TransformKind::RotateLeft;
    else if (rotate && Is(word, "right"))
        kind = TransformKind::RotateRight;
    else if (!rotate && Is(word, "vertical"))
        kind = TransformKind::FlipVertical;
    else if (!rotate && Is(word, "horizontal"))
        kind = TransformKind::FlipHorizontal;
    if (!kind)
        return Illegal(word, usage);
    RotateFlip(*kind, TransformCaller::Script);
    return true;
}

bool CommandListRun::Sharpen(const QStringList& words) {
    if (words.size() == 1) {
        ApplySharpen(3, 0.5);
        return true;
    }
    // Three parameters also end here, likewise without running the filter or reporting an error.
    if (words.size() != 3)
        return true; // one parameter alone does nothing
    const std::optional<int> size = Integer(words[1]);
    if (!size || *size < 3 || *size > 99)
        return Fail(QStringLiteral(
                        "Illegal value '%1' for Filter size\n\nThe (optional) Filter size for the\n"
                        "Sharpen command must be between 3 and 99.")
                        .arg(words[1]));
    const std::optional<int> effect = Integer(words[2]);
    if (!effect || *effect < 0 || *effect > 100)
        return Fail(QStringLiteral(
                        "Illegal value '%1' for Effect size\n\nThe (optional) Effect size for the\n"
                        "Sharpen command must be between 0 and 100.")
                        .arg(words[2]));
    // An even size is made odd by setting the low bit, 4 becomes 5 and 99 stays 99; the effect
    // percentage is scaled to 0..1, so "Sharpen 4 30" runs ApplySharpen(5, 0.3).
    ApplySharpen(*size | 1, *effect / 100.0);
    return true;
}

bool CommandListRun::Binarize(const QStringList& words) {
    if (words.size() == 1) {
        BinarizeDocumentAutomatically();
        return true;
    }
    int thresholds[2] = {0, 0};
    // Only the first two parameters are read and a third is ignored; the first may be 0..255, the
    // second 0..256.
    const int count = std::min<int>(static_cast<int>(words.size()) - 1, 2);
    for (int i = 0; i < count; ++i) {
        const QString& word = words[i + 1];
        const std::optional<int> value = Integer(word);
        if (!value)
            return Fail(QStringLiteral("Illegal parameter '%1'\n\nBinarize command only takes an\n"
                                       "(optional) number as parameter.")
                            .arg(word));
        if (*value < 0 || *value > (i == 0 ? 255 : 256))
            return Fail(QStringLiteral("Illegal parameter '%1'\n\nBinarize command only takes\n"
                                       "a positive number less than 255 as parameter.")
                            .arg(word));
        thresholds[i] = *value;
    }
    // Thresholds are grey values; 256 as an upper end means "everything".
    const int lower = count == 2 ? std::min(thresholds[0], thresholds[1]) : 0;
    const int upper = count == 2 ? std::max(thresholds[0], thresholds[1]) : thresholds[0];
    BinarizeDocument(lower, std::min(upper, 255));
    return true;
}

bool CommandListRun::Brightness(const QStringList& words) {
    if (words.size() != 2 && words.size() != 4)
        return Fail(QString::fromLatin1(BrightnessUsage));
    int positions[3];
    for (int i = 0; i < 3; ++i) {
        // A single value is used for all three channels; with three values each channel gets its
        // own.
        const QString& word = words[words.size() == 2 ? 1 : i + 1];
        const std::optional<int> value = Integer(word);
        if (!value || *value < 0 || *value > 100) {
            Tell(QStringLiteral("Values for Brightness must be between 0 and 100."));
            return Fail(QString::fromLatin1(BrightnessUsage));
        }
        // Percent scaled to a 0..512 position with integer division: 0 gives 0, 50 gives 256, 100
        // gives 512 and 33 gives 168.
        positions[i] = *value * 512 / 100;
    }
    ApplySelectiveColorBrightness(positions[0], positions[1], positions[2]);
    return true;
}

bool CommandListRun::Analyze(const QStringList& words) {
    AnalysisSettings& analysis = TheSettings().analysis;
    const auto n = words.size();
    // Two or four words carry the include/exclude word first; three or four words end with the
    // minimum and maximum area.
    if (n == 2 || n == 4) {
        if (Is(words[1], "exclude"))
            analysis.excludeBorderObjects = true;
        else if (Is(words[1], "include"))
            analysis.excludeBorderObjects = false;
        else
            return Fail(QStringLiteral(
                            "Illegal parameter '%1'\n\nThe 'Exclude Border Objects' option for the "
                            "Analyse objects command, if specified can only take the values\n"
                            "exclude\ninclude")
                            .arg(words[1]));
    }
    if (n == 3 || n == 4) {
        // A word that is no number becomes 0.0 rather than an error, and both area limits are
        // switched on whenever a pair is given.
        analysis.minimumArea = Number(words[n - 2]).value_or(0.0);
        analysis.maximumArea = Number(words[n - 1]).value_or(0.0);
        analysis.minimumAreaOn = true;
        analysis.maximumAreaOn = true;
    }
    // A refused pair of limits skips the analysis, but the list goes on.
    if (analysis.minimumAreaOn && analysis.maximumAreaOn &&
        analysis.minimumArea >= analysis.maximumArea) {
        Tell(QStringLiteral(
            "Analyse objects parameters MinimumArea must be less than MaximumArea."));
        return true;
    }
    if (analysis.minimumLengthOn && analysis.maximumLengthOn &&
        analysis.minimumLength >= analysis.maximumLength) {
        Tell(QStringLiteral(
            "Analyse objects parameters MinimumLength must be less than MaximumLength."));
        return true;
    }
    // Runs the analysis with tool::Area and the shared settings, including limits set by earlier
    // lines.
    AnalyzeObjects(tool::Area, analysis);
    return true;
}

struct PlainWord {
    const char* name;
    void (*run)();
};

// Commands without parameters; words after the name are ignored. Grayscale and Greyscale are two
// spellings of one command, and Invert passes 7 to InvertChannels.
constexpr PlainWord PlainWords[] = {
    {"SelectAll", [] { SelectAll(); }},
    {"ContrastAutoFix", [] { ContrastAutoFix(); }},
    {"BackgroundCorrection", [] { BackgroundCorrection(); }},
    {"Despeckle", [] { Despeckle(); }},
    {"Grayscale", [] { ConvertToGrayscale(); }},
    {"Greyscale", [] { ConvertToGrayscale(); }},
    {"Invert", [] { InvertChannels(7); }},
    {"MorphDilate", [] { Morphology(MorphologyKind::Dilate); }},
    {"MorphErode", [] { Morphology(MorphologyKind::Erode); }},
    {"MorphOpen", [] { Morphology(MorphologyKind::Open); }},
    {"MorphClose", [] { Morphology(MorphologyKind::Close); }},
    {"NoiseReduction", [] { NoiseReduction(); }},
    {"StretchHistogram", [] { StretchByPercent(0, 0); }},
};

struct FilterWord {
    const char* name;
    FilterKind kind;
};

// Each takes an optional window size; anything but exactly one parameter leaves it at 3, and a
// word like "5x" still gives 5 through its leading integer.
constexpr FilterWord FilterWords[] = {
    {"MinimumFilter", FilterKind::Minimum},
    {"MaximumFilter", FilterKind::Maximum},
    {"MeanFilter", FilterKind::ArithmeticMean},
    {"MedianFilter", FilterKind::Median},
    {"GeometricMeanFilter", FilterKind::GeometricMean},
    {"HarmonicMeanFilter", FilterKind::HarmonicMean},
    {"MidpointFilter", FilterKind::Midpoint},
    {"RangeFilter", FilterKind::Range},
};

struct LimitWord {
    const char* name;
    bool AnalysisSettings::*on;
    double AnalysisSettings::*value;
};

// Member pointers let one loop set any of the four limits: the value is stored and its on-flag set
// in the shared analysis settings.
constexpr LimitWord LimitWords[] = {
    {"MinimumArea", &AnalysisSettings::minimumAreaOn, &AnalysisSettings::minimumArea},
    {"MaximumArea", &AnalysisSettings::maximumAreaOn, &AnalysisSettings::maximumArea},
    {"MinimumLength", &AnalysisSettings::minimumLengthOn, &AnalysisSettings::minimumLength},
    {"MaximumLength", &AnalysisSettings::maximumLengthOn, &AnalysisSettings::maximumLength},
};

bool CommandListRun::RunLine(const QStringList& words) {
    const QString& command = words[0];
    if (Is(command, "Rotate"))
        return QuarterTurn(words, true);
    if (Is(command, "Flip"))
        return QuarterTurn(words, false);
    for (const PlainWord& plain : PlainWords) {
        if (Is(command, plain.name)) {
            plain.run();
            return true;
        }
    }
    if (Is(command, "Sharpen"))
        return Sharpen(words);
    if (Is(command, "Binarize") || Is(command, "Binarise"))
        return Binarize(words);
    if (Is(command, "Brightness"))
        return Brightness(words);
    for (const FilterWord& filter : FilterWords) {
        if (!Is(command, filter.name))
            continue;
        int size = 3;
        if (words.size() == 2)
            Integer(words[1], &size);
        ApplyNeighbourhoodFilter(filter.kind, size);
        return true;
    }
    if (Is(command, "ContraHarmonicMeanFilter")) {
        int size = 3;
        int order = 0;
        // Size and order keep their defaults when missing and take a word's leading integer even
        // when it is not wholly a number; order goes in the fourth argument, with 0 in the third.
        if (words.size() >= 2)
            Integer(words[1], &size);
        if (words.size() >= 3)
            Integer(words[2], &order);
        ApplyNeighbourhoodFilter(FilterKind::ContraharmonicMean, size, 0, order);
        return true;
    }
    if (Is(command, "ExcludeBorderObjects")) {
        if (words.size() != 2 || !(Is(words[1], "yes") || Is(words[1], "no")))
            return Fail(QStringLiteral(
                "ExcludeBorderObjects options requires one\nof the following parameters:\n"
                "yes\nno"));
        TheSettings().analysis.excludeBorderObjects = Is(words[1], "yes");
        return true;
    }
    for (const LimitWord& limit : LimitWords) {
        if (!Is(command, limit.name))
            continue;
        // Exactly one numeric parameter is required; any number, including 0, sets the value and
        // turns the limit on.
        const std::optional<double> value = words.size() == 2 ? Number(words[1]) : std::nullopt;
        if (!value)
            return Fail(QStringLiteral("Command '%1' needs a numeric parameter.").arg(command));
        TheSettings().analysis.*limit.value = *value;
        TheSettings().analysis.*limit.on = true;
        return true;
    }
    if (Is(command, "AnalyzeObjects") || Is(command, "AnalyseObjects"))
        return Analyze(words);
    return Fail(QStringLiteral("Unknown command '%1'").arg(command));
}

} // namespace

// Treating \r as a line break handles \r\n, \r and \n endings alike; the empty lines this creates
// are dropped by SkipEmptyParts.
bool RunCommandListLines(const QString& text, const std::function<void(const QString&)>& report) {
    CommandListRun run(report);
    QString normalised = text;
    normalised.replace(u'\r', u'\n');
    for (const QString& line : normalised.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList words = SplitLine(line);
        // A line of only spaces splits to no words and is skipped.
        if (words.isEmpty())
            continue;
        // The first failing line ends the run; earlier lines have already changed the image.
        if (!run.RunLine(words))
            return false;
    }
    return true;
}
