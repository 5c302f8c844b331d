// Feeds arbitrary bytes to Tarnlet's reader of dropped ".desktop" files, which finds the
// program of the entry's Exec line. No file may make it crash, hang or leak.
#include <QBuffer>
#include <QByteArray>

#include <cstdint>

#include "launcher/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    prasket::tarnlet::desktopEntryProgram(buffer);
    return 0;
}
