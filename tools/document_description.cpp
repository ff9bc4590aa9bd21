/*
 * Turns an opened Document into the description that the info subcommand prints, once as JSON and
 * once as text, from the same fields. Both forms take each object's measures from
 * MeasuresWithValues, so they list the same measures under the same list headers. The set-pixel
 * count is worked out on each call by scanning the whole binary layer. The JSON keeps doubles
 * unchanged, while the text rounds them through Number.
 */
#include "document_description.h"

#include "measure/compute_measures.h"
#include "model/tool_names.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Measures with a value, in column order, named by their list headers.
std::vector<std::pair<QString, double>> MeasuresWithValues(const MeasureObject& object) {
    std::vector<std::pair<QString, double>> measures;
    for (int slot = 0; slot < MeasureSlotCount; ++slot) {
        const double value = object.measures[slot];
        // Slot n belongs to column id column::First + 1 + n, so slot 0 is the column after First.
        // A slot is skipped when it holds MissingValue or its column has no header.
        const QString header = MeasureColumnHeader(column::First + 1 + slot);
        if (value != MissingValue && !header.isEmpty())
            measures.emplace_back(header, value);
    }
    return measures;
}

QJsonArray PointJson(QPointF point) {
    return QJsonArray{point.x(), point.y()};
}

int SetPixels(const BinaryLayer& layer) {
    // Only bytes equal to 255 count as set; any other non-zero value is not counted.
    return static_cast<int>(std::count(layer.pixels.begin(), layer.pixels.end(), uint8_t{255}));
}

QString GuidText(const QUuid& guid) {
    return guid.toString(QUuid::WithBraces).toUpper();
}

// 'g' with twelve significant digits drops trailing zeros, so 2.5 prints as 2.5 and 1/3 as
// 0.333333333333.
QString Number(double value) {
    return QString::number(value, 'g', 12);
}

QJsonObject ObjectJson(const MeasureObject& object) {
    QJsonArray points;
    for (const QPointF& point : object.points)
        points.append(PointJson(point));
    QJsonObject measures;
    for (const auto& [header, value] : MeasuresWithValues(object))
        measures.insert(header, value);
    // The aux key is always present and is null without an aux point, so a reader tests for null
    // rather than for a missing key.
    return QJsonObject{
        {QStringLiteral("type"), object.toolType},
        {QStringLiteral("typeName"), ToolName(object.toolType)},
        {QStringLiteral("label"), object.label},
        {QStringLiteral("guid"), GuidText(object.guid)},
        {QStringLiteral("points"), points},
        {QStringLiteral("aux"), object.hasAuxPoint()
                                    ? QJsonValue(PointJson(QPointF(object.auxX, object.auxY)))
                                    : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("infoText"), object.infoText},
        {QStringLiteral("infoBoxText"), object.infoBoxText},
        {QStringLiteral("measures"), measures},
    };
}

} // namespace

QJsonObject DocumentJson(const Document& document) {
    const Calibration& calibration = document.calibration;
    const BinaryLayer& layer = document.binaryLayer;
    QJsonArray objects;
    for (const MeasureObject& object : document.objects)
        objects.append(ObjectJson(object));
    // annotations is only a flag for non-empty annotationText; the text itself is left out.
    return QJsonObject{
        {QStringLiteral("width"), document.image.width()},
        {QStringLiteral("height"), document.image.height()},
        {QStringLiteral("calibration"),
         QJsonObject{{QStringLiteral("unitValue"), calibration.unitValue},
                     {QStringLiteral("pixelsPerUnit"), calibration.pixelsPerUnit},
                     {QStringLiteral("unitName"), calibration.unitName},
                     {QStringLiteral("unitAbbreviation"), calibration.unitAbbreviation}}},
        {QStringLiteral("origin"), PointJson(document.origin)},
        {QStringLiteral("binaryLayer"),
         layer.exists() ? QJsonValue(QJsonObject{{QStringLiteral("lower"), layer.lowerThreshold},
                                                 {QStringLiteral("upper"), layer.upperThreshold},
                                                 {QStringLiteral("setPixels"), SetPixels(layer)}})
                        : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("annotations"), !document.annotationText.isEmpty()},
        {QStringLiteral("objects"), objects},
    };
}

QString DocumentText(const Document& document) {
    const Calibration& calibration = document.calibration;
    const BinaryLayer& layer = document.binaryLayer;
    QString text;
    text += QStringLiteral("Image: %1 x %2 pixels\n")
                .arg(document.image.width())
                .arg(document.image.height());
    text += QStringLiteral("Calibration: %1 pixels per unit, unit value %2, unit \"%3\" (\"%4\")\n")
                .arg(Number(calibration.pixelsPerUnit), Number(calibration.unitValue),
                     calibration.unitName, calibration.unitAbbreviation);
    text += QStringLiteral("Origin: %1, %2\n")
                .arg(Number(document.origin.x()), Number(document.origin.y()));
    // A missing layer still gets its own line, so the header lines are the same for every
    // document.
    if (layer.exists())
        text += QStringLiteral("Binary layer: thresholds %1 to %2, %3 pixels set\n")
                    .arg(layer.lowerThreshold)
                    .arg(layer.upperThreshold)
                    .arg(SetPixels(layer));
    else
        text += QStringLiteral("Binary layer: none\n");
    text += document.annotationText.isEmpty() ? QStringLiteral("Annotations: none\n")
                                              : QStringLiteral("Annotations: yes\n");
    text += QStringLiteral("Objects: %1\n").arg(document.objects.size());
    for (const MeasureObject& object : document.objects) {
        // The first four fields are always written, even when empty, so measures start at the
        // fifth tab-separated field: type, name, label, info, Header=value.
        QStringList fields{QString::number(object.toolType), ToolName(object.toolType),
                           object.label, object.infoText};
        for (const auto& [header, value] : MeasuresWithValues(object))
            fields.append(header + QLatin1Char('=') + Number(value));
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}
