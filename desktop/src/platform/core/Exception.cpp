#include "platform/core/Exception.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Tessary::Platform::Core {

Exception::Exception(QString message, std::exception_ptr inner)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()), m_inner(std::move(inner))
{
}

QString TypeNameOf(const std::exception& failure)
{
    if (auto ours = dynamic_cast<const Exception*>(&failure))
        return ours->TypeName();
    const char* mangled = typeid(failure).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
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

} // namespace Tessary::Platform::Core
