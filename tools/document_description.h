// What orvalis-cli info prints about the document: the image size, the
// calibration, the origin, the binary layer, the annotations and one entry per
// object in list order with every measure that has a value, named by its
// measurements-list header.
#pragma once

#include "model/document.h"

#include <QJsonObject>
#include <QString>

// {width, height, calibration {unitValue, pixelsPerUnit, unitName,
// unitAbbreviation}, origin [x, y], binaryLayer (null or {lower, upper,
// setPixels}), annotations (bool), objects [{type, typeName, label, guid,
// points [[x, y]...], aux (null or [x, y]), infoText, infoBoxText, measures
// {header: value}}]}.
QJsonObject DocumentJson(const Document& document);

// The same for people: a few "Name: value" lines, then one tab-separated line
// per object (type id, type name, label, info text, then "Header=value" for
// every measure).
QString DocumentText(const Document& document);
