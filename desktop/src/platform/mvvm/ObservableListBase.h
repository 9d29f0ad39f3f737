#pragma once

#include <QObject>

namespace Tessary::Platform::Mvvm {

// The notifications of an ObservableList (templates cannot declare signals). Each change is
// announced before (…ing) and after (…ed) it is made, so a list model can follow it exactly.
class ObservableListBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int Count() const = 0;

signals:
    void Inserting(int first, int last);
    void Inserted(int first, int last);
    void Removing(int first, int last);
    void Removed(int first, int last);
    void Replaced(int index);
    void Resetting();
    void Reset();
};

} // namespace Tessary::Platform::Mvvm
