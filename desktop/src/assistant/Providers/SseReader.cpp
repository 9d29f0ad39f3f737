#include "assistant/Providers/SseReader.h"

#include "sql-access/Schema/RecordText.h"

#include <algorithm>

namespace Tessary::Assistant::Providers {

using namespace Platform::Core;

namespace {

constexpr qint64 ReadBlock = 1024;

struct Mark {
    QStringConverter::Encoding Encoding;
    qsizetype Length;
};

// The encoding a byte-order mark names; UTF-32 marks are tested before the UTF-16 marks they start with.
std::optional<Mark> MarkOf(const QByteArray& head)
{
    auto startsWith = [&head](std::initializer_list<unsigned char> bytes) {
        if (head.size() < qsizetype(bytes.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : bytes)
            if (static_cast<unsigned char>(head[i++]) != b)
                return false;
        return true;
    };
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}))
        return Mark{QStringConverter::Utf32LE, 4};
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}))
        return Mark{QStringConverter::Utf32BE, 4};
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return Mark{QStringConverter::Utf8, 3};
    if (startsWith({0xFF, 0xFE}))
        return Mark{QStringConverter::Utf16LE, 2};
    if (startsWith({0xFE, 0xFF}))
        return Mark{QStringConverter::Utf16BE, 2};
    return std::nullopt;
}

QString WithoutLeadingSpace(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start).toString();
}

} // namespace

QString SseEvent::ToString() const
{
    return Sql::Schema::RecordText(u"SseEvent").Field(u"Name", Name).Field(u"Data", Data).Done();
}

SseReader SseReader::ReadAsync(std::unique_ptr<QIODevice> stream, CancellationToken cancellation)
{
    return SseReader(std::move(stream), std::move(cancellation));
}

SseReader::SseReader(std::unique_ptr<QIODevice> stream, CancellationToken cancellation)
    : m_stream(std::move(stream)), m_cancellation(std::move(cancellation))
{
    if (m_stream && !m_stream->isOpen())
        m_stream->open(QIODevice::ReadOnly);
}

SseReader::~SseReader() { Close(); }

void SseReader::Close()
{
    if (m_stream)
        m_stream->close();
    m_stream.reset();
}

bool SseReader::Fill()
{
    if (m_ended || !m_stream)
        return false;
    char block[ReadBlock];
    const qint64 got = m_stream->read(block, ReadBlock);
    const bool atEnd = got <= 0;
    if (!m_decoder) {
        // The mark is told from the first four bytes, or from fewer when the stream ends first.
        if (!atEnd)
            m_head.append(block, got);
        if (m_head.size() < 4 && !atEnd)
            return true;
        const std::optional<Mark> mark = MarkOf(m_head);
        m_decoder = std::make_unique<QStringDecoder>(mark ? mark->Encoding : QStringConverter::Utf8,
                                                     QStringConverter::Flag::ConvertInitialBom);
        m_text += m_decoder->decode(QByteArrayView(m_head).sliced(mark ? mark->Length : 0));
        m_head.clear();
    } else if (!atEnd) {
        m_text += m_decoder->decode(QByteArrayView(block, got));
    }
    if (atEnd) {
        m_ended = true;
        Close();
        return false;
    }
    return true;
}

std::optional<QString> SseReader::ReadLine()
{
    for (;;) {
        ThrowIfCancellationRequested(m_cancellation);
        if (m_skipLineFeed && m_position < m_text.size()) {
            if (m_text[m_position] == u'\n')
                ++m_position;
            m_skipLineFeed = false;
        }
        // A long line arrives over many reads: only the new text is searched for its end.
        for (qsizetype i = std::max(m_position, m_searched); i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (c == u'\n' || c == u'\r') {
                QString line = m_text.mid(m_position, i - m_position);
                m_position = i + 1;
                m_searched = m_position;
                m_skipLineFeed = c == u'\r';
                if (m_position > ReadBlock * 4) {
                    m_text.remove(0, m_position);
                    m_position = 0;
                    m_searched = 0;
                }
                return line;
            }
        }
        m_searched = m_text.size();
        if (!Fill()) {
            if (m_position >= m_text.size())
                return std::nullopt;
            QString last = m_text.mid(m_position);
            m_position = m_text.size();
            return last;
        }
    }
}

std::optional<SseEvent> SseReader::Next()
{
    std::optional<QString> name;
    QList<QString> data;
    auto joined = [&] {
        SseEvent event{name, {}};
        for (qsizetype i = 0; i < data.size(); ++i)
            event.Data += (i > 0 ? QStringLiteral("\n") : QString()) + data[i];
        return event;
    };
    while (std::optional<QString> line = ReadLine()) {
        if (line->isEmpty()) {
            if (!data.isEmpty())
                return joined();
            name.reset();
            continue;
        }
        if (line->startsWith(u':'))
            continue;
        if (line->startsWith(QStringLiteral("event:")))
            name = line->mid(6).trimmed();
        else if (line->startsWith(QStringLiteral("data:")))
            data.append(WithoutLeadingSpace(QStringView(*line).mid(5)));
    }
    if (!data.isEmpty())
        return joined();
    return std::nullopt;
}

} // namespace Tessary::Assistant::Providers
