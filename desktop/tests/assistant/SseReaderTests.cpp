/*
 * Checks the reader that turns a byte stream of server-sent events into named or unnamed events. A
 * fake device hands out chosen pieces of bytes, the reader takes ownership of it, and Next is
 * called until it returns nothing. The tests pin down the line and field rules, that piece borders
 * never change the result, the text encodings, and when the stream is closed. The closed flag is
 * shared between device and test, because the device may be gone by the time the test looks.
 */
#include "assistant/Providers/SseReader.h"

#include "platform/core/Exceptions.h"

#include <QBuffer>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace Tessary::Assistant::Providers;
using Tessary::Platform::Core::CancellationTokenSource;

namespace {

// Hands out the bytes in the given pieces, one piece (or less) per read, as a network stream does.
class PiecesDevice : public QIODevice {
public:
    // The flag is passed as a shared pointer so that it outlives the device. Tests that do not
    // care about closing get one of their own.
    explicit PiecesDevice(QList<QByteArray> pieces, std::shared_ptr<bool> closed = std::make_shared<bool>(false))
        : m_pieces(std::move(pieces)), m_closed(std::move(closed))
    {
        // Unbuffered, so that reads go to readData without QIODevice first filling a buffer of its
        // own, which would blur the borders between the pieces.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The flag records an explicit close. Destroying the device alone would not set it, as the
    // base destructor can not reach this override.
    void close() override
    {
        *m_closed = true;
        QIODevice::close();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Empty pieces are skipped, because returning 0 for one would look the same as having
        // nothing left. The split tests do produce them, for example body.left(0).
        while (!m_pieces.isEmpty() && m_pieces.first().isEmpty())
            m_pieces.removeFirst();
        if (m_pieces.isEmpty())
            return 0;
        QByteArray& piece = m_pieces.first();
        // Never more than the rest of the first piece, even if the caller has room for more; what
        // does not fit stays at the front for the next read.
        const qint64 n = std::min<qint64>(maxSize, piece.size());
        memcpy(data, piece.constData(), n);
        piece.remove(0, n);
        return n;
    }
    // QIODevice leaves this pure virtual, so it must be there although the device is opened for
    // reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QList<QByteArray> m_pieces;
    std::shared_ptr<bool> m_closed;
};

// The empty token means that nothing can cancel, so the loop ends only when Next has no further
// event.
QList<SseEvent> ReadAll(QList<QByteArray> pieces)
{
    SseReader reader = SseReader::ReadAsync(std::make_unique<PiecesDevice>(std::move(pieces)), {});
    QList<SseEvent> events;
    while (std::optional<SseEvent> event = reader.Next())
        events.append(*event);
    return events;
}

QList<SseEvent> ReadAll(const QByteArray& body) { return ReadAll(QList<QByteArray>{body}); }

SseEvent Named(const char* name, const QString& data) { return SseEvent{QString::fromUtf8(name), data}; }
// No name at all is something other than an empty name, and the comparison of events keeps the two
// apart.
SseEvent Unnamed(const QString& data) { return SseEvent{std::nullopt, data}; }

} // namespace

TEST(SseReader, ReadsTheEventsOfTheFormat)
{
    // An event is given out only if it had a data line, and an empty one is enough. A blank line
    // ends it and also clears the name, so "lonely" does not pass to the next event. The end of
    // the body ends an event as well, even in the middle of a line. Field names are matched by
    // case, which is why "DATA: no" is ignored.
    const struct {
        const char* name;
        QByteArray body;
        QList<SseEvent> events;
    } cases[] = {
        {"event, data and blank line", "event: ping\ndata: {}\n\n", {Named("ping", "{}")}},
        {"two data lines joined, no name", "data: a\ndata: b\n\n", {Unnamed("a\nb")}},
        {"comment then blank line", ": keep-alive\n\n", {}},
        {"blanks after the colon go, trailing ones stay", "data:    x  \n\n", {Unnamed("x  ")}},
        {"unterminated last event", "event: e\ndata: last", {Named("e", "last")}},
        {"CR LF reads as LF", "event: e\r\ndata: 1\r\n\r\ndata: 2\r\n\r\n", {Named("e", "1"), Unnamed("2")}},
        {"CR alone ends lines", "data: 1\r\rdata: 2\r", {Unnamed("1"), Unnamed("2")}},
        {"byte-order mark is no text", "\xEF\xBB\xBF" "data: x\n\n", {Unnamed("x")}},
        {"a line of blanks does not end the event", "data: a\n   \ndata: b\n\n", {Unnamed("a\nb")}},
        {"name without data is never given", "event: lonely\n\nevent: x\ndata: 1\n\n", {Named("x", "1")}},
        {"the last event line names it, trimmed", "event: a\nevent:  b \ndata: 1\n\n", {Named("b", "1")}},
        {"blank line resets the name", "event: a\n\ndata: 1\n\n", {Unnamed("1")}},
        {"other fields and lines without colon ignored", "id: 7\nretry: 10\nnonsense\nDATA: no\ndata: yes\n\n",
         {Unnamed("yes")}},
        {"empty data line counts", "data:\ndata: b\n\n", {Unnamed("\nb")}},
        {"empty body", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.body), c.events) << c.name;
}

TEST(SseReader, GivesTheSameEventsHoweverTheBytesArrive)
{
    // Each thing a split could damage is in here: the byte-order mark, characters of two, three
    // and four bytes, CR LF pairs, and single CRs at the end, where no blank line closes the last
    // event.
    const QByteArray body = "\xEF\xBB\xBF: opened\r\n"
                            "event: message_start\r\n"
                            "data: {\"t\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}\r\n"
                            "\r\n"
                            "data: one\r\n"
                            "data:   two  \r\n"
                            "\r\n"
                            ": only a comment\r\n"
                            "\r\n"
                            "event: last\r"
                            "data: \xE2\x82\xAC\r";
    const QList<SseEvent> whole{Named("message_start", QStringLiteral("{\"t\":\"\u00e9\u20ac\U0001F600\"}")),
                                Unnamed(QStringLiteral("one\ntwo  ")), Named("last", QStringLiteral("\u20ac"))};
    // Stops the test if the unsplit body is already read wrongly, as the many splits below would
    // only repeat the failure.
    ASSERT_EQ(ReadAll(body), whole);
    // Covers each position, both ends included. A split between CR and LF is the tricky one: if
    // the LF were taken for another line end, it would make a blank line and wipe out the name
    // message_start.
    for (qsizetype i = 0; i <= body.size(); ++i)
        EXPECT_EQ(ReadAll({body.left(i), body.mid(i)}), whole) << "split at " << i;
    // Three pieces, so that a split can fall on either side of a short middle part, which is empty
    // when j equals i. The steps of 3 and 2 keep the number of runs down.
    for (qsizetype i = 0; i <= body.size(); i += 3)
        for (qsizetype j = i; j <= body.size(); j += 2)
            ASSERT_EQ(ReadAll({body.left(i), body.mid(i, j - i), body.mid(j)}), whole) << "split at " << i << ", " << j;
    QList<QByteArray> bytes;
    for (char b : body)
        bytes.append(QByteArray(1, b));
    EXPECT_EQ(ReadAll(bytes), whole);
}

TEST(SseReader, ReadsTheEncodingAByteOrderMarkNames)
{
    const QString text = QStringLiteral("event: \u00fc\r\ndata: \u20ac\U0001F600\r\n\r\n");
    // The mark of UTF-32LE (FF FE 00 00) begins with that of UTF-16LE (FF FE), so two bytes are
    // not enough to tell them apart.
    for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        // The first piece ends inside the mark in all three encodings, so the reader has to wait
        // for more bytes before it settles on one.
        EXPECT_EQ(ReadAll({bytes.left(1), bytes.mid(1, 3), bytes.mid(4)}),
                  (QList<SseEvent>{Named("\u00fc", QStringLiteral("\u20ac\U0001F600"))}))
            << QStringConverter::nameForEncoding(encoding);
    }
}

TEST(SseReader, LongBodiesKeepEveryEvent)
{
    QByteArray body;
    // The body comes to 34,890 bytes, and the count and the last number together show that no
    // event is lost on the way.
    for (int i = 0; i < 3000; ++i)
        body += "data: " + QByteArray::number(i) + "\n\n";
    const QList<SseEvent> events = ReadAll(body);
    ASSERT_EQ(events.size(), 3000);
    EXPECT_EQ(events.last().Data, QStringLiteral("2999"));

    // One line of 100,000 characters must arrive whole and still be joined with the data line
    // after it.
    const QByteArray longLine(100'000, 'x');
    EXPECT_EQ(ReadAll("data: " + longLine + "\r\ndata: end\r\n\r\n"),
              (QList<SseEvent>{Unnamed(QString::fromLatin1(longLine) + QStringLiteral("\nend"))}));
}

TEST(SseReader, StopsWhenCancelledAndClosesTheStream)
{
    CancellationTokenSource source;
    SseReader reader =
        SseReader::ReadAsync(std::make_unique<PiecesDevice>(QList<QByteArray>{"data: 1\n\ndata: 2\n\n"}), source.get_token());
    EXPECT_EQ(reader.Next(), Unnamed("1"));
    // The second event's bytes came in the same piece as the first, yet the next call must throw
    // rather than still give that event.
    source.request_stop();
    EXPECT_THROW(reader.Next(), Tessary::Platform::Core::OperationCanceledException);

    auto closed = std::make_shared<bool>(false);
    {
        // Nothing is read from this reader, so the flag can only be set by its destruction at the
        // end of the block, not by reaching the end of the stream.
        SseReader dropped = SseReader::ReadAsync(std::make_unique<PiecesDevice>(QList<QByteArray>{"data: 1"}, closed), {});
        EXPECT_FALSE(*closed);
    }
    EXPECT_TRUE(*closed) << "a reader that goes closes its stream";

    *closed = false;
    SseReader toEnd = SseReader::ReadAsync(std::make_unique<PiecesDevice>(QList<QByteArray>{"data: 1"}, closed), {});
    // The event has no blank line after it, so the reader must meet the end of the stream to give
    // it. That is why the stream is closed already after this first call.
    EXPECT_EQ(toEnd.Next(), Unnamed("1"));
    EXPECT_TRUE(*closed) << "the end of the stream closes it";
    // Asking again after the end is allowed and gives nothing, although the stream is closed by
    // then.
    EXPECT_EQ(toEnd.Next(), std::nullopt);
}
