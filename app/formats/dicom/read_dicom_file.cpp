/*
 * Runs the DICOM decoding behind ReadDicomFile in a forked child, so that a crash there cannot end
 * the calling program. The child decodes, writes the bitmap and sends a ChildReport back through a
 * pipe as raw bytes. The parent reads that report and waits for the child. A short report, an
 * abnormal exit or a nonzero exit counts as a damaged file, and the bitmap is removed. Only a
 * successful report reaches the caller's output pointers.
 */
#include "orvdicom.h"

#include <gdcmTrace.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the decoding process reports back.
struct ChildReport {
    uint8_t ok = 0;
    double contrast = 0;
    double spacingX = 0;
    double spacingY = 0;
    char error[DicomErrorCapacity] = {};
};

// Copies at most DicomErrorCapacity - 1 bytes (254) and always terminates, so a longer text is
// cut; a null buffer is skipped.
void CopyError(const std::string& text, char* error) {
    if (!error)
        return;
    const size_t length = std::min(text.size(), size_t(DicomErrorCapacity - 1));
    std::memcpy(error, text.data(), length);
    error[length] = '\0';
}

ChildReport DecodeAndWrite(const char* dicomPath, const char* bitmapPath) {
    ChildReport report;
    // GDCM reports problems of damaged files on the standard error stream;
    // callers get them as the error text instead.
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    const DicomDecodeResult result = DecodeDicomFile(dicomPath);
    if (!result.ok) {
        CopyError(result.error, report.error);
        return report;
    }
    if (!WriteBitmapFile(result.image, bitmapPath)) {
        // Removed so that no partial bitmap is left when the write fails.
        std::remove(bitmapPath);
        CopyError("The converted image cannot be written.", report.error);
        return report;
    }
    report.ok = 1;
    report.contrast = result.image.contrast;
    report.spacingX = result.image.spacingX;
    report.spacingY = result.image.spacingY;
    return report;
}

// Retries writes that a signal interrupts and continues after partial ones; a write of zero bytes
// counts as failure.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// Returns how many bytes arrived: end of file or an error stops early, so the caller compares the
// count with the size it needs.
size_t ReadAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

// GDCM asserts and crashes on some damaged files instead of failing, so it
// runs in a child process: a crash there becomes an error text here.
ChildReport DecodeInChild(const char* dicomPath, const char* bitmapPath) {
    ChildReport report;
    int channel[2];
    if (pipe(channel) != 0) {
        CopyError("Cannot start reading the file.", report.error);
        return report;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        CopyError("Cannot start reading the file.", report.error);
        return report;
    }
    if (child == 0) {
        close(channel[0]);
        const ChildReport childReport = DecodeAndWrite(dicomPath, bitmapPath);
        // _exit skips atexit handlers and stdio flushing in the copied process; status 1 tells the
        // parent that the report could not be sent.
        _exit(WriteAll(channel[1], &childReport, sizeof childReport) ? 0 : 1);
    }
    // The parent closes its write end so that the pipe reaches end of file when the child dies;
    // otherwise ReadAll would block.
    close(channel[1]);
    const size_t received = ReadAll(channel[0], &report, sizeof report);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (received != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(bitmapPath);
        report = ChildReport{};
        CopyError("The file is damaged and cannot be read.", report.error);
    }
    report.error[DicomErrorCapacity - 1] = '\0';
    return report;
}

} // namespace

// reserved is zeroed even on failure; contrast and spacing are written only on success.
extern "C" uint8_t ReadDicomFile(const char* dicomPath, const char* bitmapPath, int64_t* reserved,
                                 double* contrast, double* spacingX, double* spacingY,
                                 char* error) {
    if (reserved)
        *reserved = 0;
    if (!dicomPath || !*dicomPath || !bitmapPath || !*bitmapPath) {
        CopyError("No file name.", error);
        return 0;
    }
    const ChildReport report = DecodeInChild(dicomPath, bitmapPath);
    if (!report.ok) {
        CopyError(report.error, error);
        return 0;
    }
    if (contrast)
        *contrast = report.contrast;
    if (spacingX)
        *spacingX = report.spacingX;
    if (spacingY)
        *spacingY = report.spacingY;
    return 1;
}
