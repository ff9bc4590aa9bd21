/*
 * Converts between the stored analysis settings and the dialog's choices: numbers become text for
 * display, and on reading back each ticked limit's text is parsed and checked. ReadAnalysisChoices
 * works on a copy of the current settings and reads the area limits before the length limits. The
 * first check that fails returns an alert naming its field, so later rows are not read and the
 * caller gets no settings.
 */
#include "binary/analysis_settings.h"

#include "utilkit/utilkit.h"

#include <optional>

namespace {

QString NumberText(double value) {
    // The zeroed buffer keeps the text ended by a zero, which fromUtf16 reads up to.
    char16_t buffer[64] = {};
    DoubleToStr(buffer, 64, value, -1);
    return QString::fromUtf16(buffer);
}

// Ties a row's tick and text to the field of the settings copy that receives the parsed number;
// the references must outlive it.
struct Limit {
    bool on;
    const QString& text;
    double& value;
    AnalysisField field;
};

// Reads one ticked row into its value; the alert when the text does not pass.
std::optional<AnalysisAlert> ReadLimit(const Limit& limit) {
    if (!limit.on)
        return std::nullopt;
    double value = 0;
    if (!StrToDouble(reinterpret_cast<const char16_t*>(limit.text.utf16()), &value))
        return AnalysisAlert{limit.field, QString::fromLatin1(AnalysisEnterNumberText)};
    // Zero passes; only values below zero are turned down.
    if (value < 0)
        return AnalysisAlert{limit.field, QString::fromLatin1(AnalysisValueNotNegativeText)};
    // Written only after both checks pass; an unticked row keeps the value from the current
    // settings.
    limit.value = value;
    return std::nullopt;
}

// Both rows ticked: the minimum must lie below the maximum.
std::optional<AnalysisAlert> CheckOrder(bool minimumOn, double minimum, bool maximumOn,
                                        double maximum, AnalysisField maximumField) {
    // Equal values fail as well: a minimum of 5 and a maximum of 5 give an alert on the maximum's
    // field.
    if (minimumOn && maximumOn && !(minimum < maximum))
        return AnalysisAlert{maximumField, QString::fromLatin1(AnalysisMaximumAboveMinimumText)};
    return std::nullopt;
}

} // namespace

AnalysisChoices AnalysisChoicesFromSettings(const AnalysisSettings& settings) {
    AnalysisChoices choices;
    choices.minimumAreaOn = settings.minimumAreaOn;
    choices.minimumArea = NumberText(settings.minimumArea);
    choices.maximumAreaOn = settings.maximumAreaOn;
    choices.maximumArea = NumberText(settings.maximumArea);
    choices.minimumLengthOn = settings.minimumLengthOn;
    choices.minimumLength = NumberText(settings.minimumLength);
    choices.maximumLengthOn = settings.maximumLengthOn;
    choices.maximumLength = NumberText(settings.maximumLength);
    choices.excludeBorderObjects = settings.excludeBorderObjects;
    choices.objectsContainObjects = settings.objectsContainObjects;
    choices.objectsAreCircular = settings.objectType == tool::Circle;
    return choices;
}

std::variant<AnalysisSettings, AnalysisAlert> ReadAnalysisChoices(const AnalysisChoices& choices,
                                                                  const AnalysisSettings& current) {
    AnalysisSettings settings = current;
    settings.minimumAreaOn = choices.minimumAreaOn;
    settings.maximumAreaOn = choices.maximumAreaOn;
    settings.minimumLengthOn = choices.minimumLengthOn;
    settings.maximumLengthOn = choices.maximumLengthOn;
    const Limit areaLimits[] = {
        {choices.minimumAreaOn, choices.minimumArea, settings.minimumArea,
         AnalysisField::MinimumArea},
        {choices.maximumAreaOn, choices.maximumArea, settings.maximumArea,
         AnalysisField::MaximumArea},
    };
    for (const Limit& limit : areaLimits)
        if (auto alert = ReadLimit(limit))
            return *alert;
    // Checked only after both rows parse, so a text alert comes before an order alert.
    if (auto alert =
            CheckOrder(settings.minimumAreaOn, settings.minimumArea, settings.maximumAreaOn,
                       settings.maximumArea, AnalysisField::MaximumArea))
        return *alert;
    const Limit lengthLimits[] = {
        {choices.minimumLengthOn, choices.minimumLength, settings.minimumLength,
         AnalysisField::MinimumLength},
        {choices.maximumLengthOn, choices.maximumLength, settings.maximumLength,
         AnalysisField::MaximumLength},
    };
    for (const Limit& limit : lengthLimits)
        if (auto alert = ReadLimit(limit))
            return *alert;
    if (auto alert =
            CheckOrder(settings.minimumLengthOn, settings.minimumLength, settings.maximumLengthOn,
                       settings.maximumLength, AnalysisField::MaximumLength))
        return *alert;
    // Reached only when every ticked limit passed.
    settings.excludeBorderObjects = choices.excludeBorderObjects;
    settings.objectsContainObjects = choices.objectsContainObjects;
    // Any type but Circle is read back as Area.
    settings.objectType = choices.objectsAreCircular ? tool::Circle : tool::Area;
    return settings;
}
