/*
 * sheetxml32: the Orvalis XLSX writer, over libxlsxwriter.
 *
 * One workbook at a time and no handle: open, put cells, close. The workbook
 * has one worksheet, "Sheet1". Nothing appears at the path until close: the
 * workbook is written under a hidden temporary name beside it and renamed
 * over the path once complete, so a failed or abandoned export leaves any
 * earlier file there as it was.
 *
 * Style codes of the cells:
 *   0 (and -1, and any other code)  plain: list headers, texts, numbers
 *   2                               bold: the object labels
 *   3                               bold and centred: the X and Y headings
 */
#ifndef SHEETXML_H
#define SHEETXML_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(SHEETXML_BUILDING)
#define SHEETXML_API __attribute__((visibility("default")))
#else
#define SHEETXML_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a new workbook for the path (UTF-16); the program passes 1 as
 * options, which no other value changes. Non-zero on success, 0 when the
 * file cannot be created there. A workbook still open from an earlier call
 * is discarded, its path left as it was. */
SHEETXML_API int32_t OpenExcel2007File(const char16_t* path, int32_t options);

/* A text cell (UTF-16, at most the 32767 characters a cell holds; longer
 * texts are cut). Rows 0 to 1048575, columns 0 to 16383. Non-zero when the
 * cell was put. */
SHEETXML_API int32_t Excel2007WriteLabel(int32_t row, int32_t column, const char16_t* text,
                                         int32_t style);

/* A number cell; the program passes -1 as style. Infinities and NaN have no
 * form in the file and are refused (0). */
SHEETXML_API int32_t Excel2007WriteDouble(int32_t row, int32_t column, double value,
                                          int32_t style);

/* Completes the workbook and renames it into place. Non-zero on success; 0
 * when no workbook is open or it could not be saved (the path is then left
 * as it was). */
SHEETXML_API int32_t CloseExcel2007File(void);

#ifdef __cplusplus
}
#endif

#endif /* SHEETXML_H */
