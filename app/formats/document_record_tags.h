// Record tags of the document's data stream.
#pragma once

#include <cstdint>

namespace doctag {
// Each value is the 2-byte tag that a record carries, so it is stored in saved files. Changing a
// value puts the records of existing files under a different or unknown tag, and no two names may
// share one value.
inline constexpr uint16_t FileName = 8;
inline constexpr uint16_t Modified = 16;
inline constexpr uint16_t Signature = 1001;
inline constexpr uint16_t FormatVersion = 1002;
inline constexpr uint16_t ZoomPercent = 1010;
inline constexpr uint16_t Brightness = 1020;
inline constexpr uint16_t Contrast = 1022;
inline constexpr uint16_t UnitValue = 1050;
inline constexpr uint16_t PixelsPerUnit = 1052;
inline constexpr uint16_t UnitName = 1060;
inline constexpr uint16_t UnitAbbreviation = 1062;
// The four corners take 1100 to 1103 in the order of the comment, so 1101 to 1103 are in use
// although they have no name here.
inline constexpr uint16_t FrameTopLeft = 1100; // to 1103: top-right, bottom-left, bottom-right
inline constexpr uint16_t Width = 2000;
inline constexpr uint16_t Height = 2001;
inline constexpr uint16_t Origin = 2020;
inline constexpr uint16_t LayerUpperThreshold = 3000;
inline constexpr uint16_t LayerByteCount = 3001;
inline constexpr uint16_t LayerLowerThreshold = 3002;
inline constexpr uint16_t LayerCompressedLength = 3010;
// A single record holds at most MaxRecordLength, 65,535 bytes, which bounds the data this tag can
// carry.
inline constexpr uint16_t LayerPixels = 3011;
// A compressed layer over 65,535 bytes: consecutive records of this tag
// instead of 3011, so a reader that knows only 3011 loads no layer rather
// than a broken one.
inline constexpr uint16_t LayerPixelsLong = 3012;
inline constexpr uint16_t Annotation = 4000;
inline constexpr uint16_t AnnotationContinued = 4001;
inline constexpr uint16_t AnnotationPlacement = 4002;
inline constexpr uint16_t ShowCircleQuadrants = 4200;
inline constexpr uint16_t ShowAreaCentroid = 4202;
inline constexpr uint16_t InfoBoxIncludes = 4204;
inline constexpr uint16_t OverlayBinaryImage = 4210;
inline constexpr uint16_t HideBinaryLayer = 4212;

inline constexpr uint16_t ObjectToolType = 8000;
inline constexpr uint16_t ObjectGuid = 8011;
inline constexpr uint16_t ObjectLabel = 8015;
inline constexpr uint16_t ObjectInfoText = 8016;
inline constexpr uint16_t ObjectUnit = 8017;
inline constexpr uint16_t ObjectColor = 8020;
inline constexpr uint16_t ObjectPointsToFinish = 8030;
inline constexpr uint16_t ObjectPointCount = 8040;
// 4,095 points of 16 bytes fill 65,520 bytes, the largest multiple of 16 within MaxRecordLength,
// which is the chunk addSplit uses with an alignment of 16.
inline constexpr uint16_t ObjectPoints = 8050;
inline constexpr uint16_t ObjectPointsContinued = 8051; // points beyond the first 4,095
inline constexpr uint16_t ObjectAuxPoint = 8060;
inline constexpr uint16_t ObjectCenterFound = 8070;
inline constexpr uint16_t ObjectRadiusMin = 8090;
inline constexpr uint16_t ObjectRadiusMax = 8100;
inline constexpr uint16_t ObjectCenterSeX = 8110;
inline constexpr uint16_t ObjectCenterSeY = 8120;
inline constexpr uint16_t ObjectInfoBoxVisible = 8130;
inline constexpr uint16_t ObjectInfoBoxText = 8140;
inline constexpr uint16_t ObjectInfoAnchor = 8150;
inline constexpr uint16_t ObjectInfoTextSize = 8160;
inline constexpr uint16_t ObjectInfoBoxRect = 8170;
inline constexpr uint16_t ObjectSelected = 8180;
inline constexpr uint16_t ObjectMarked = 8190;
inline constexpr uint16_t ObjectMeasures = 8200;
} // namespace doctag
