#!/usr/bin/python3
"""Reads the table files of the exports with independent readers and prints
what they hold, one item a line, for the utilkit and sheetxml tests.

    table_file_readers.py xls-records PATH   the "Workbook" stream's BIFF records (olefile)
    table_file_readers.py xls-cells PATH     sheets, cells and column widths (xlrd)
    table_file_readers.py xls-sheets PATH    sheets and their sizes only (xlrd)
    table_file_readers.py sm1 PATH           the ".sm1" record stream, decoded (olefile)
    table_file_readers.py xlsx PATH          cells, values and styles (openpyxl)
    table_file_readers.py csv PATH SEPARATOR the rows of a UTF-16LE CSV file (csv module)

Texts are printed as JSON strings, numbers with repr (which reads back to the
same double). Rows and columns count from 0 everywhere. A structural fault
is printed as a line starting with "fault", never silently skipped.
"""
import json
import struct
import sys


def text(value):
    return json.dumps(value, ensure_ascii=False)


def xls_records(path):
    import olefile
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    print('streams', text(['/'.join(entry) for entry in ole.listdir(streams=True, storages=True)]))
    data = ole.openstream('Workbook').read()
    offset = 0
    while offset + 4 <= len(data):
        record_id, length = struct.unpack_from('<HH', data, offset)
        body = data[offset + 4:offset + 4 + length]
        if len(body) != length:
            print('fault record at', offset, 'runs past the stream end')
            return
        print('record %d %04X %s' % (offset, record_id, body.hex()))
        offset += 4 + length
    if offset != len(data):
        print('fault', len(data) - offset, 'bytes after the last record')


def xls_sheets(path):
    import xlrd
    book = xlrd.open_workbook(path, on_demand=True)
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        print('sheet', text(sheet.name), 'rows', sheet.nrows, 'columns', sheet.ncols)


def xls_cells(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    print('codepage', book.codepage)
    for sheet in book.sheets():
        print('sheet', text(sheet.name), 'rows', sheet.nrows, 'columns', sheet.ncols)
        print('defcolwidth', sheet.defcolwidth)
        for column, info in sorted(sheet.colinfo_map.items()):
            print('colwidth', column, info.width)
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                cell = sheet.cell(row, column)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    shown = 'text ' + text(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    shown = 'number ' + repr(cell.value)
                else:
                    shown = 'type%d %r' % (cell.ctype, cell.value)
                print('cell', row, column, shown, 'xf', cell.xf_index)


CELL_KINDS = {0xFF: 'text', 0xCB: 'integer', 0xC7: 'real'}


def sm1_cell(data):
    """One cell record's data: 32-bit row, 16-bit column, the size of the
    rest, the kind, the payload and a final zero byte."""
    if len(data) < 9:
        return 'fault short cell ' + data.hex()
    row, column, size, kind = struct.unpack_from('<iHBB', data, 0)
    rest = data[7:]
    if size != len(rest):
        return 'fault cell size %d but %d bytes follow' % (size, len(rest))
    if rest[-1] != 0:
        return 'fault cell does not end with a zero byte'
    payload = rest[1:-1]
    where = 'cell %d %d ' % (row, column)
    if kind == 0xFF:
        return where + 'text ' + text(payload.decode('cp1252'))
    if kind == 0xCB and len(payload) == 4:
        return where + 'integer %d' % struct.unpack('<i', payload)
    if kind == 0xC7 and len(payload) == 9:
        decimals, value = struct.unpack('<Bd', payload)
        return where + 'real %d %r' % (decimals, value)
    return 'fault cell kind %02X with %d payload bytes' % (kind, len(payload))


def counted_text(data, offset):
    """A 16-bit length n, then n bytes and a zero byte when n > 0."""
    (length,) = struct.unpack_from('<H', data, offset)
    offset += 2
    if length == 0:
        return '', offset
    value = data[offset:offset + length]
    if len(value) != length or data[offset + length:offset + length + 1] != b'\0':
        raise ValueError('text of %d bytes is cut or lacks its zero byte' % length)
    return value.decode('cp1252'), offset + length + 1


def sm1_variable(data):
    try:
        first, second = struct.unpack_from('<IH', data, 0)
        name, offset = counted_text(data, 6)
        label, offset = counted_text(data, offset)
        (last,) = struct.unpack_from('<H', data, offset)
    except (struct.error, ValueError) as error:
        return 'fault variable ' + str(error)
    if (first, second, last) != (3, 0, 0) or offset + 2 != len(data):
        return 'fault variable frame %d %d %d, %d of %d bytes' % (first, second, last,
                                                                 offset + 2, len(data))
    return 'variable name ' + text(name) + ' label ' + text(label)


def sm1(path):
    import olefile
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    print('clsid', ole.root.clsid)
    print('streams', text(['/'.join(entry) for entry in ole.listdir(streams=True, storages=True)]))
    data = ole.openstream('StatmoraData').read()
    (signature,) = struct.unpack_from('<H', data, 0)
    print('signature', signature)
    offset = 2
    while offset + 4 <= len(data):
        length, kind = struct.unpack_from('<HH', data, offset)
        body = data[offset + 4:offset + 4 + length]
        offset += 4 + length
        if len(body) != length:
            print('fault record', kind, 'runs past the stream end')
            return
        if kind == 919 and length == 4:
            print('header %d' % struct.unpack('<I', body))
        elif kind == 25 and length == 2:
            print('precision %d' % struct.unpack('<h', body))
        elif kind == 28 and length == 7:
            print('columninfo %d %d %d %d %d' % struct.unpack('<HHBBB', body))
        elif kind == 31:
            print(sm1_variable(body))
        elif kind == 903:
            print(sm1_cell(body))
        elif kind == 999 and length == 0:
            print('end')
            break
        else:
            print('fault record', kind, 'of', length, 'bytes:', body.hex())
    if offset != len(data):
        print('fault', len(data) - offset, 'bytes after the end record')


def xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        print('sheet', text(sheet.title))
        # The cells the file holds, without walking the whole used range.
        for _, cell in sorted(sheet._cells.items()):
            if cell.value is None:
                continue
            if isinstance(cell.value, str):
                shown = 'text ' + text(cell.value)
            else:
                shown = 'number ' + repr(float(cell.value))
            style = []
            if cell.font.b:
                style.append('bold')
            if cell.alignment.horizontal:
                style.append(cell.alignment.horizontal)
            print('cell', cell.row - 1, cell.column - 1, shown,
                  'style', ','.join(style) or 'plain')


def csv_rows(path, separator):
    import csv
    with open(path, encoding='utf-16-le', newline='') as rows:
        for row in csv.reader(rows, delimiter=separator, quotechar='"'):
            print('row', text(row))


def main(argv):
    readers = {'xls-records': xls_records, 'xls-cells': xls_cells, 'xls-sheets': xls_sheets,
               'sm1': sm1, 'xlsx': xlsx}
    if len(argv) == 4 and argv[1] == 'csv':
        csv_rows(argv[2], argv[3])
        return 0
    if len(argv) != 3 or argv[1] not in readers:
        print(__doc__, file=sys.stderr)
        return 2
    readers[argv[1]](argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
