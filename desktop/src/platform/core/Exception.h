#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Tessary::Platform::Core {

// The one failure base of the program: what() is exactly the user's sentence (UTF-8), TypeName()
// names the kind for logs, Inner() is the failure this one wraps (or none), StackTrace() where it
// was made.
class Exception : public std::exception {
public:
    explicit Exception(QString message, std::exception_ptr inner = nullptr);

    const char* what() const noexcept override { return m_utf8.c_str(); }
    const QString& Message() const noexcept { return m_message; }
    std::exception_ptr Inner() const noexcept { return m_inner; }

    // Namespace-qualified type name as logs and crash reports show it.
    virtual QString TypeName() const { return QStringLiteral("Tessary.Platform.Core.Exception"); }

    // The calls that led to this failure's construction, innermost first, one "   at …" line each
    // (a function name where the executable exports it, else module and offset for addr2line).
    QString StackTrace() const;

private:
    QString m_message;
    std::string m_utf8;
    std::exception_ptr m_inner;
    std::shared_ptr<const std::vector<void*>> m_frames;
};

// The full type name of any failure: ours by TypeName(), others by their demangled C++ type.
QString TypeNameOf(const std::exception& failure);

// The message of any failure: ours by Message(), others by what() read as UTF-8.
QString MessageOf(const std::exception& failure);

// The inner failure of ours, none for others.
std::exception_ptr InnerOf(const std::exception& failure);

// The stack trace of ours, empty for others.
QString StackTraceOf(const std::exception& failure);

} // namespace Tessary::Platform::Core

// Declares a failure kind with the base's constructors and its qualified type name.
#define TESSARY_EXCEPTION_TYPE_NAME(QualifiedName) \
    QString TypeName() const override { return QStringLiteral(QualifiedName); }
