/*
 * Wraps an XML document in a keyed archive to put it on the clipboard, and undoes the same steps
 * in reverse on paste, giving up with null at the first that fails.
 */
#include "panels/fxauto/SettingsClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <sstream>

#include "platform/KeyedArchive.h"

namespace prasket::settings_clipboard {

namespace {

QClipboard* clipboard()
{
    // Null when no application object exists; copy then does nothing and offers answers false.
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void copy(const char* type, const std::function<void(pugi::xml_node root)>& fill)
{
    QClipboard* board = clipboard();
    if (!board) return;
    pugi::xml_document document;
    fill(document.append_child(type));
    std::ostringstream text;
    document.save(text, "    ", pugi::format_default | pugi::format_no_declaration);
    platform::ArchiveValue data;
    data.kind = platform::ArchiveValue::Kind::Data;
    data.text = text.str();
    const std::string archive = platform::encodeKeyedArchive(data);
    // setMimeData takes ownership of this object, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(type), QByteArray(archive.data(), qsizetype(archive.size())));
    board->setMimeData(mime);
}

bool offers(const char* type)
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    return mime && mime->hasFormat(QString::fromLatin1(type));
}

std::unique_ptr<pugi::xml_document> paste(const char* type)
{
    // Also proves that the clipboard and its MIME data exist, which the next line uses unchecked.
    if (!offers(type)) return nullptr;
    const QByteArray bytes = clipboard()->mimeData()->data(QString::fromLatin1(type));
    const auto root = platform::decodeKeyedArchive(std::string(bytes.constData(), size_t(bytes.size())));
    if (!root || root->kind != platform::ArchiveValue::Kind::Data) return nullptr;
    // The document keeps its own copy of the text, so it may outlive the archive. Whitespace is
    // kept only where it is an element's sole content, which drops the indentation.
    auto document = std::make_unique<pugi::xml_document>();
    // parse_default reads no DTD and expands only the predefined entities.
    if (!document->load_buffer(root->text.data(), root->text.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single))
        return nullptr;
    if (!document->document_element()) return nullptr;
    return document;
}

}  // namespace prasket::settings_clipboard
