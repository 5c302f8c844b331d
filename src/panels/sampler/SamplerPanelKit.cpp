#include "panels/sampler/SamplerPanelKit.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <sstream>

#include "platform/KeyedArchive.h"

namespace prasket {

namespace {

constexpr double kPitchRange = 0.08;  // the knob's ends change the speed by 8 %

}  // namespace

double playRateForPitch(double normalised)
{
    return (2.0 * normalised - 1.0) * kPitchRange + 1.0;
}

double pitchForPlayRate(double playRate)
{
    return std::clamp(((playRate - 1.0) / kPitchRange + 1.0) / 2.0, 0.0, 1.0);
}

QString pitchText(double normalised)
{
    return QString::asprintf("%0.02f%%", (2.0 * normalised - 1.0) * kPitchRange * 100.0);
}

bool isContextClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::MetaModifier));
}

bool showContextMenu(QMenu* menu, const QMouseEvent& press)
{
    if (!menu) return false;
    const std::unique_ptr<QMenu> shown(menu);
    shown->exec(press.globalPosition().toPoint());
    return true;
}

bool clipboardOffers(const char* type)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(type));
}

void putXMLOnClipboard(const char* type, const pugi::xml_document& document)
{
    std::ostringstream xml;
    document.save(xml, "  ", pugi::format_default, pugi::encoding_utf8);
    platform::ArchiveValue bytes;
    bytes.kind = platform::ArchiveValue::Kind::Data;
    bytes.text = xml.str();
    const std::string archive = platform::encodeKeyedArchive(bytes);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(type), QByteArray(archive.data(), qsizetype(archive.size())));
    QApplication::clipboard()->setMimeData(data);
}

std::unique_ptr<pugi::xml_document> xmlFromClipboard(const char* type)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(type))) return nullptr;
    const QByteArray archive = data->data(QString::fromLatin1(type));
    const auto bytes = platform::decodeKeyedArchive(std::string(archive.constData(), size_t(archive.size())));
    if (!bytes || bytes->kind != platform::ArchiveValue::Kind::Data) return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(bytes->text.data(), bytes->text.size())) return nullptr;
    return document;
}

}  // namespace prasket
