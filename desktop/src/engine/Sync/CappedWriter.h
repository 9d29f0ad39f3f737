#pragma once

#include "engine/Sync/TextWriter.h"

#include <QString>

namespace Tessary::Rowsmith {

// Keeps the first Limit characters of a script for a preview; Cut tells that more were refused.
// Nothing marks the cut in the text itself.
class CappedWriter : public TextWriter {
public:
    explicit CappedWriter(qint32 limit) : m_limit(limit < 0 ? 0 : limit) {}

    void Write(QStringView characters) override { Keep(characters); }
    // Once full, nothing more is decoded only to be refused.
    void WriteUtf8(QByteArrayView utf8) override;
    void FlushAsync(Platform::Core::CancellationToken) override {}
    void Keep(QStringView characters);

    const QString& Text() const noexcept { return m_kept; }
    bool Cut() const noexcept { return m_cut; }

private:
    QString m_kept;
    qint32 m_limit;
    bool m_cut = false;
};

} // namespace Tessary::Rowsmith
