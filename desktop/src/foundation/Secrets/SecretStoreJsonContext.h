#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace Tessary::Core {

// The whole content of a secret store: keys to values, keys compared ordinally.
using SecretDictionary = std::map<QString, QString>;

// The stored form of a SecretDictionary: one compact JSON object of string members, UTF-8.
class SecretStoreJsonContext {
public:
    // The dictionary in the bytes; the JSON literal null reads as an empty one. Throws
    // JsonException when the bytes are not a JSON object whose members are all strings.
    static SecretDictionary Read(const QByteArray& utf8);

    // The dictionary as one compact JSON object.
    static QByteArray Write(const SecretDictionary& secrets);
};

} // namespace Tessary::Core
