#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace Tessary::Tests {

// Runs every file of a fuzz target's corpus (its seeds and the crashers it ever found) through the
// target linked into the test, so a fixed fault stays fixed without a fuzzing run.
inline void ReplayFuzzCorpus(const QString& folder, qsizetype atLeast)
{
    const QDir corpus(folder);
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_GE(files.size(), atLeast) << folder.toStdString();
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
}

} // namespace Tessary::Tests
