/*
 * utilkit: the Orvalis support library.
 *
 * Plain functions with C linkage, grouped by family prefix: Str for strings,
 * FIO for plain files, FIOLE for compound-file streams, PropSet for property
 * sets, CSV, Excel and SM for the table writers. The library does not depend
 * on Qt.
 *
 * Strings are UTF-16 (char16_t), zero-terminated. Every function that writes a
 * string takes the destination's capacity in characters, the terminator
 * included, and truncates silently. Paths are UTF-16 too; they are converted to
 * UTF-8 for the file system.
 *
 * Heap blocks handed between the program and the library come from and return
 * to the library's heap: ALLOCATE / ReALLOCATE / MDEALLOCATE.
 */
#ifndef UTILKIT_H
#define UTILKIT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(UTILKIT_BUILDING)
#define UTILKIT_API __attribute__((visibility("default")))
#else
#define UTILKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- strings */

UTILKIT_API void StrCopy(char16_t* destination, uint32_t capacity, const char16_t* source);
UTILKIT_API void StrAppend(char16_t* destination, uint32_t capacity, const char16_t* source);
UTILKIT_API void StrConcat(char16_t* destination, uint32_t capacity, const char16_t* first,
                           const char16_t* second);
UTILKIT_API int32_t StrLength(const char16_t* text);
UTILKIT_API void StrDelete(char16_t* text, int32_t position, int32_t count);
UTILKIT_API bool StrEqual(const char16_t* first, const char16_t* second);
UTILKIT_API bool StrEqualI(const char16_t* first, const char16_t* second);
UTILKIT_API int32_t StrSearch(const char16_t* text, const char16_t* pattern);

/* ------------------------------------------------------ number conversion */

/* Fixed-point text with the user's decimal separator; decimals < 0 means
 * "up to 12 decimals, trailing zeros removed". */
UTILKIT_API void DoubleToStr(char16_t* destination, uint32_t capacity, double value,
                             int32_t decimals);
/* True when the whole text is a decimal number; the value is stored whenever
 * the text is not empty. */
UTILKIT_API bool StrToDouble(const char16_t* text, double* value);
UTILKIT_API bool StrToInteger(const char16_t* text, int32_t* value);
/* Rounds halves away from zero. */
UTILKIT_API int32_t Int(double value);
UTILKIT_API char16_t GetsDecimal(void);
UTILKIT_API char16_t GetsList(void);
/* Re-reads the decimal and list separators from the user's LC_NUMERIC locale. */
UTILKIT_API void HandleWinIniChange(void);

/* ---------------------------------------------------- numbers, time, heap */

/* k-th smallest (k from 1) of array[1..n]; array[0] is unused. Reorders. */
UTILKIT_API double ArraySelect(double* array, int32_t n, int32_t k);
UTILKIT_API int32_t Today(void);
UTILKIT_API uint32_t GetUnixEpochTime(void);
UTILKIT_API uint32_t Delay(uint32_t milliseconds);

UTILKIT_API void* ALLOCATE(void** pointer, size_t size);
UTILKIT_API void* ReALLOCATE(void** pointer, size_t size);
UTILKIT_API void MDEALLOCATE(void** pointer);

/* ------------------------------------------------------------ plain files */

typedef struct FIOHandle FIOHandle;

enum FIOOpenMode {
    FIO_READ_SHARED = 0,     /* read, others may read too */
    FIO_WRITE = 1,           /* write, not shared, made writable first */
    FIO_READ_WRITE = 2,      /* read and write, not shared, made writable first */
    FIO_READ_EXCLUSIVE = 3   /* read, not shared */
};

UTILKIT_API FIOHandle* FIOCreate(const char16_t* path);
UTILKIT_API FIOHandle* FIOOpen(const char16_t* path, int32_t mode);
UTILKIT_API bool FIOClose(FIOHandle** handle);
UTILKIT_API uint32_t FIORead(FIOHandle* handle, void* buffer, uint32_t count);
UTILKIT_API uint32_t FIOWrite(FIOHandle* handle, const void* buffer, uint32_t count);
UTILKIT_API uint32_t FIOWriteStr(FIOHandle* handle, const char16_t* text);
UTILKIT_API uint32_t FIOWriteLn(FIOHandle* handle);
/* Reads one line; a longer line than the capacity is cut, the rest skipped. */
UTILKIT_API void FIOReadStr(FIOHandle* handle, char16_t* destination, uint32_t capacity);
/* origin 0 start, 1 current, 2 end; returns the new position or -1. */
UTILKIT_API int64_t FIOSeek(FIOHandle* handle, int32_t distance, int32_t origin);
UTILKIT_API bool IsEOF(FIOHandle* handle);
UTILKIT_API bool FIODeleteFile(const char16_t* path);
UTILKIT_API bool FileExists(const char16_t* path);

/* ----------------------------------------------------------- error channel */

enum FIOErrorKind { FIO_ERROR_OS = 0, FIO_ERROR_STORAGE = 1, FIO_ERROR_NONE = 2 };

/* Structured-storage result codes the library records. */
#define STG_E_FILENOTFOUND ((int32_t)0x80030002u)
#define STG_E_PATHNOTFOUND ((int32_t)0x80030003u)
#define STG_E_TOOMANYOPENFILES ((int32_t)0x80030004u)
#define STG_E_ACCESSDENIED ((int32_t)0x80030005u)
#define STG_E_INSUFFICIENTMEMORY ((int32_t)0x80030008u)
#define STG_E_INVALIDPOINTER ((int32_t)0x80030009u)
#define STG_E_DISKISWRITEPROTECTED ((int32_t)0x80030013u)
#define STG_E_READFAULT ((int32_t)0x8003001Eu)
#define STG_E_SHAREVIOLATION ((int32_t)0x80030020u)
#define STG_E_LOCKVIOLATION ((int32_t)0x80030021u)
#define STG_E_FILEALREADYEXISTS ((int32_t)0x80030050u)
#define STG_E_MEDIUMFULL ((int32_t)0x80030070u)
#define STG_E_INVALIDNAME ((int32_t)0x800300FCu)
#define STG_E_DOCFILECORRUPT ((int32_t)0x80030109u)

UTILKIT_API int32_t GetFIOErrorKind(void);
UTILKIT_API int32_t GetFIOErrorCode(void);
UTILKIT_API void GetFIOErrorString(char16_t* destination, uint32_t capacity);

/* ------------------------------------------------- paths and temporary files */

#define UK_MAX_PATH 260

UTILKIT_API void AppendBackslash(char16_t* path);
UTILKIT_API void GetPathFromFileName(const char16_t* fileName, char16_t* folder);
/* module: any address inside the module, or null for the program itself. */
UTILKIT_API int32_t GetProgramPath(const void* module, char16_t* folder);
UTILKIT_API bool GetTempFile(char16_t* path);
UTILKIT_API bool GetTempFileEx(const char16_t* subfolder, char16_t* path);
/* path: a UTF-8 buffer of UK_MAX_PATH bytes. */
UTILKIT_API bool GetTempFileA(char* path);
UTILKIT_API bool CreateTempSubDir(const char16_t* subfolder);
UTILKIT_API void EmptyTempSubFolder(const char16_t* subfolder);
UTILKIT_API int32_t CopyDirectory(const char16_t* source, const char16_t* target,
                                  const char16_t* pattern, bool recurse);

/* ---------------------------------------------------------- compound files */

typedef struct UKStorage UKStorage;
typedef struct UKStream UKStream;

typedef struct UKGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} UKGuid;

UTILKIT_API UKStorage* CreateStorage(const char16_t* path);
UTILKIT_API UKStorage* OpenStorage(const char16_t* path, bool* isStorage);
UTILKIT_API UKStorage* CreateSubStorage(UKStorage* storage, const char16_t* name);
UTILKIT_API UKStorage* OpenSubStorage(UKStorage* storage, const char16_t* name);
UTILKIT_API UKStream* CreateStream(UKStorage* storage, const char16_t* name);
UTILKIT_API UKStream* OpenStream(UKStorage* storage, const char16_t* name);
UTILKIT_API bool CloseStream(UKStream** stream);
/* Closing the last handle of a compound file saves its changes (to a
 * temporary file renamed over the original). A close cannot fail, so a failed
 * save reaches only the error channel; a caller that must know commits first. */
UTILKIT_API bool CloseStorage(UKStorage** storage);
/* Gives back the handle like CloseStorage, but drops every change not yet
 * committed: no later close of any handle of the file saves them. A file that
 * CreateStorage made where none was, and that was never committed, is
 * removed again. For a save that failed halfway: the file on disk stays as
 * it was before the save began. */
UTILKIT_API bool DiscardStorage(UKStorage** storage);
/* Saves every change made through any handle of the storage's file while it
 * stays open. True on success or when nothing changed; otherwise false with a
 * storage error recorded and the file on disk unchanged. */
UTILKIT_API bool CommitStorage(UKStorage* storage);
UTILKIT_API bool WriteClassStorage(UKStorage* storage, const UKGuid* classId);
UTILKIT_API bool ReadClassStorage(UKStorage* storage, UKGuid* classId);

UTILKIT_API uint32_t FIOLEWrite(UKStream* stream, const void* buffer, uint32_t count);
UTILKIT_API uint32_t FIOLERead(UKStream* stream, void* buffer, uint32_t count);
UTILKIT_API uint32_t FIOLESeek(UKStream* stream, uint32_t offset, int32_t origin);
UTILKIT_API uint32_t FIOLEFileSize(UKStream* stream);

/* ----------------------------------------------------------- property sets */

#define UK_VT_I2 2
#define UK_VT_I4 3
#define UK_VT_LPSTR 30
#define UK_VT_LPWSTR 31
#define UK_VT_FILETIME 64
#define UK_VT_CF 71

#define UK_PIDSI_AUTHOR 4
#define UK_PIDSI_CREATE_DTM 12
#define UK_PIDSI_LASTSAVE_DTM 13
#define UK_PIDSI_THUMBNAIL 17
#define UK_PIDSI_APPNAME 18

/* One property value. Which fields hold the value depends on type:
 * UK_VT_I2 / UK_VT_I4: integer; UK_VT_FILETIME: filetime (100 ns ticks since
 * 1601-01-01 UTC); UK_VT_LPWSTR and UK_VT_LPSTR: text (read back as UTF-16);
 * UK_VT_CF: clipFormat (the clipboard-data format field, -1 for a Windows
 * clipboard format) and data / size (the bytes that follow the format field). */
typedef struct UKProperty {
    uint32_t id;
    uint16_t type;
    int32_t integer;
    uint64_t filetime;
    const char16_t* text;
    int32_t clipFormat;
    const void* data;
    uint32_t size;
} UKProperty;

typedef struct UKPropertySet UKPropertySet;

UTILKIT_API extern const UKGuid FMTID_SummaryInformation;

/* Writes the properties into the storage's property set with that format id,
 * creating the set when it does not exist; properties of the set that are not
 * in the list are kept. True on success. */
UTILKIT_API bool PropSetWrite(UKStorage* storage, const UKGuid* formatId,
                              const UKProperty* properties, uint32_t count);
/* Reads the property set, or null when it is missing or malformed. */
UTILKIT_API UKPropertySet* PropSetRead(UKStorage* storage, const UKGuid* formatId);
UTILKIT_API uint32_t PropSetCount(const UKPropertySet* set);
UTILKIT_API const UKProperty* PropSetAt(const UKPropertySet* set, uint32_t index);
UTILKIT_API const UKProperty* PropSetFind(const UKPropertySet* set, uint32_t id);
UTILKIT_API void PropSetFree(UKPropertySet** set);
/* The current UTC time as a FILETIME value. */
UTILKIT_API uint64_t FileTimeNow(void);

/* ----------------------------------------------------------- table writers */

/* Three writers of tables of labels and numbers with one calling pattern:
 * create (path) gives a handle or null (the reason in the error channel);
 * each write puts one cell at a zero-based row and column; close finishes the
 * file and frees the handle. Cells are meant to be written row by row, left
 * to right; the CSV writer depends on that order.
 *
 * Nothing appears at the path until close: the file is written under a
 * hidden temporary name beside it (".name.XXXXXX") and renamed over the path
 * once complete, so a failed or abandoned export leaves any earlier file
 * there as it was and no partial one. A close answers true only when the
 * complete file is at the path.
 *
 * Every write ignores a null handle (false). A write answers true when the
 * cell was put, or when there was nothing to put (an empty text where the
 * format skips those); false for a cell the format cannot hold, which is
 * refused and leaves the file as it was. A write the disk does not take is
 * reported by close.
 *
 * 8-bit texts are in the system code page, which is Windows-1252 here: the
 * code page of the Windows installations these formats come from; characters
 * it lacks become "?". */

typedef struct UKCSVFile UKCSVFile;
typedef struct UKExcelFile UKExcelFile;
typedef struct UKStatmoraFile UKStatmoraFile;

/* Delimited text, UTF-16LE without a byte-order mark. Cells are separated by
 * the list separator (GetsList), rows by a single line feed; no line feed
 * follows the last row. A cell before the current one (or a second cell at
 * the same place) cannot be placed in such a file and is refused. */
UTILKIT_API UKCSVFile* CreateCSVFile(const char16_t* path);
/* The text in double quotes, or in single quotes when it holds a double
 * quote; the text itself is not altered. */
UTILKIT_API bool CSVWriteLabelW(UKCSVFile* file, int32_t row, int32_t column, const char16_t* text);
UTILKIT_API bool CSVWriteLabelA(UKCSVFile* file, int32_t row, int32_t column, const char* text);
/* DoubleToStr with decimals -1 (up to 12 decimals, the user's separator), unquoted. */
UTILKIT_API bool CSVWriteDouble(UKCSVFile* file, int32_t row, int32_t column, double value);
UTILKIT_API bool CSVWriteInteger(UKCSVFile* file, int32_t row, int32_t column, int32_t value);
UTILKIT_API bool CloseCSVFile(UKCSVFile* file);

/* Excel 97-2003 workbook (BIFF8) with one worksheet "Sheet1", in a compound
 * file with the single stream "Workbook". The sheet holds rows 0 to 65535 and
 * columns 0 to 255; cells outside it are refused. */
UTILKIT_API UKExcelFile* CreateExcelFile(const char16_t* path);
/* A LABEL cell of 16-bit characters; an empty text writes nothing. A LABEL
 * holds at most 255 characters; a longer text is cut. */
UTILKIT_API bool ExcelWriteLabelW(UKExcelFile* file, int32_t row, int32_t column,
                                  const char16_t* text);
/* A LABEL cell of the text's bytes as 8-bit characters (readers take them
 * as Latin-1), at most 255. */
UTILKIT_API bool ExcelWriteLabelA(UKExcelFile* file, int32_t row, int32_t column, const char* text);
/* A NUMBER cell. */
UTILKIT_API bool ExcelWriteDouble(UKExcelFile* file, int32_t row, int32_t column, double value);
/* An RK cell for 0 <= value < 2^29, otherwise a NUMBER cell. */
UTILKIT_API bool ExcelWriteInteger(UKExcelFile* file, int32_t row, int32_t column, int32_t value);
/* Width of one column in characters (0 to 255). */
UTILKIT_API bool ExcelWriteColumnWidth(UKExcelFile* file, int32_t column, int32_t width);
/* Width of the columns without a width of their own, in characters (0 to 255). */
UTILKIT_API bool ExcelWriteDefaultColumnWidth(UKExcelFile* file, int32_t width);
UTILKIT_API bool CloseExcelFile(UKExcelFile* file);

/* The maker's spreadsheet data file (".sm1"): a compound file of class
 * {D52A313D-BA3D-4227-ADCB-2A42658897B3} with the record stream
 * "StatmoraData". Rows are 0 to 2^31 - 1, columns 0 to 65535. */
UTILKIT_API UKStatmoraFile* CreateStatmoraFile(const char16_t* path);
/* The file's default number of decimals. */
UTILKIT_API bool SMWriteGlobalPrecision(UKStatmoraFile* file, int32_t decimals);
/* Display settings of a column: its width and three setting bytes the
 * reading program interprets. */
UTILKIT_API bool SMWriteColumnInfo(UKStatmoraFile* file, int32_t column, int32_t width,
                                   uint8_t setting1, uint8_t setting2, uint8_t setting3);
/* The text in the system code page, cut to 253 bytes. In row 0 it is a column
 * heading: the cell holds a variable name made from it, described by a
 * variable record before the cell. An empty text writes nothing. */
UTILKIT_API bool SMWriteLabelW(UKStatmoraFile* file, int32_t row, int32_t column,
                               const char16_t* text);
UTILKIT_API bool SMWriteLabelA(UKStatmoraFile* file, int32_t row, int32_t column, const char* text);
/* An integer cell for a whole value of magnitude below 2147483647, otherwise
 * a real cell with the number of decimals the value shows. */
UTILKIT_API bool SMWriteDouble(UKStatmoraFile* file, int32_t row, int32_t column, double value);
UTILKIT_API bool SMWriteInteger(UKStatmoraFile* file, int32_t row, int32_t column, int32_t value);
UTILKIT_API bool CloseStatmoraFile(UKStatmoraFile* file);

#ifdef __cplusplus
}
#endif

#endif /* UTILKIT_H */
