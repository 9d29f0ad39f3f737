#include "platform/core/Exception.h"

#include <QFileInfo>

#include <cxxabi.h>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace Tessary::Platform::Core {

namespace {

QString Demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : name);
}

QString Hex(quintptr value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

Exception::Exception(QString message, std::exception_ptr inner)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()), m_inner(std::move(inner))
{
    // Frames only; names are looked up when a report asks, since most failures are never reported.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // The first frame is this constructor.
    if (count > 1)
        m_frames = std::make_shared<const std::vector<void*>>(frames + 1, frames + count);
}

QString Exception::StackTrace() const
{
    if (!m_frames)
        return QString();
    QStringList lines;
    for (void* frame : *m_frames) {
        Dl_info info {};
        const quintptr address = reinterpret_cast<quintptr>(frame);
        if (::dladdr(frame, &info) == 0 || !info.dli_fname) {
            lines << QStringLiteral("   at ") + Hex(address);
            continue;
        }
        const QString module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        const quintptr offset = address - reinterpret_cast<quintptr>(info.dli_fbase);
        if (info.dli_sname)
            lines << QStringLiteral("   at %1 (%2+%3)").arg(Demangled(info.dli_sname), module, Hex(offset));
        else
            lines << QStringLiteral("   at %1+%2").arg(module, Hex(offset));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString TypeNameOf(const std::exception& failure)
{
    if (auto ours = dynamic_cast<const Exception*>(&failure))
        return ours->TypeName();
    return Demangled(typeid(failure).name());
}

QString MessageOf(const std::exception& failure)
{
    if (auto ours = dynamic_cast<const Exception*>(&failure))
        return ours->Message();
    return QString::fromUtf8(failure.what());
}

std::exception_ptr InnerOf(const std::exception& failure)
{
    if (auto ours = dynamic_cast<const Exception*>(&failure))
        return ours->Inner();
    return nullptr;
}

QString StackTraceOf(const std::exception& failure)
{
    if (auto ours = dynamic_cast<const Exception*>(&failure))
        return ours->StackTrace();
    return QString();
}

} // namespace Tessary::Platform::Core
