#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace Tessary::Rowsmith {

// One statement as texts and binary values in turn, each value standing for its 0x hex literal.
// A large value stays the bytes it was read as until a writer streams its digits, so no text of
// the whole statement need ever exist; writers that want the text whole ask for Text.
class SyncStatement {
public:
    // Values at least this long stay bytes; shorter ones are written into the text at once.
    static constexpr qsizetype LargeBytes = 65536;

    struct Part {
        QString Text{};
        QByteArray Bytes{};
        bool IsBytes = false;
    };

    SyncStatement() = default;
    explicit SyncStatement(QString text) { Append(std::move(text)); }

    // Empty again, keeping the room of its first text for the next statement.
    void Clear();
    void Append(QStringView text);
    // Text that `write` puts straight onto the end of the statement's text, so that a literal
    // needs no string of its own.
    template <class Write>
    void AppendWith(Write&& write)
    {
        QString& tail = Tail(0);
        const qsizetype before = tail.size();
        write(tail);
        m_size += tail.size() - before;
    }
    // The literal of the bytes: kept as bytes when large, else as text.
    void AppendBytes(const QByteArray& bytes);

    const QList<Part>& Parts() const noexcept { return m_parts; }
    bool HoldsBytes() const noexcept;
    // Characters of the whole text.
    qint64 Size() const noexcept { return m_size; }
    // The whole text.
    QString Text() const;
    // The text with every kept value as a bare 0x: the same lines and words, for checks that
    // look at what surrounds the values (hex digits never make a line break, GO or $().
    QString Outline() const;
    // The whole text in pieces of at most a few tens of thousands of characters, in order.
    void Write(const std::function<void(QStringView)>& sink) const;

private:
    // The text part at the end, made when there is none.
    QString& Tail(qsizetype adding);

    QList<Part> m_parts;
    qint64 m_size = 0;
};

} // namespace Tessary::Rowsmith
