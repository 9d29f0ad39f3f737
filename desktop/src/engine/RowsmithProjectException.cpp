#include "engine/RowsmithProjectException.h"

namespace Tessary::Rowsmith {

namespace {

QString ProjectMessage(const QString& path, const QString& problem, std::optional<int> line, std::optional<int> column)
{
    if (line)
        return path + QStringLiteral(" line ") + QString::number(*line) + QStringLiteral(", column ") +
               QString::number(column.value_or(1)) + QStringLiteral(": ") + problem;
    return path + QStringLiteral(": ") + problem;
}

} // namespace

RowsmithProjectException::RowsmithProjectException(const QString& path, QString problem, std::optional<int> line,
                                                   std::optional<int> column, std::exception_ptr inner)
    : Exception(ProjectMessage(path, problem, line, column), std::move(inner)), m_problem(std::move(problem)), m_line(line),
      m_column(column)
{
}

} // namespace Tessary::Rowsmith
