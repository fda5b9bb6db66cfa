"""Lists a ZIP archive for the creation tests, one tab-separated line per
entry after a first line with the result of ZipFile.testzip()."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    print("testzip", bad if bad else "ok")
    for info in archive.infolist():
        data = archive.read(info) if info.file_size <= 64 else b""
        print("\t".join([
            info.filename,
            str(info.compress_type),
            str(info.file_size),
            "%08x" % info.CRC,
            "%o" % (info.external_attr >> 16),
            "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time,
            str(info.create_system),
            data.hex(),
        ]))
