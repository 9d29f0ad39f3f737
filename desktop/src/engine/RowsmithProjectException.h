#pragma once

#include "platform/core/Exception.h"

#include <optional>

namespace Tessary::Rowsmith {

// A project file whose content is wrong. The message names the file, with the line and column
// (1-based) when known: "<path> line L, column C: <problem>" or "<path>: <problem>".
class RowsmithProjectException : public Platform::Core::Exception {
public:
    RowsmithProjectException(const QString& path, QString problem, std::optional<int> line = {},
                             std::optional<int> column = {}, std::exception_ptr inner = nullptr);

    const QString& Problem() const noexcept { return m_problem; }
    std::optional<int> Line() const noexcept { return m_line; }
    std::optional<int> Column() const noexcept { return m_column; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Rowsmith.RowsmithProjectException")

private:
    QString m_problem;
    std::optional<int> m_line;
    std::optional<int> m_column;
};

} // namespace Tessary::Rowsmith
