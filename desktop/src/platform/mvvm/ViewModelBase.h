#pragma once

#include <QObject>
#include <string_view>
#include <utility>

namespace Tessary::Platform::Mvvm {

// The observable base of every view model: a settable property announces a change before and
// after it is stored, and setting an equal value does nothing. Names are the property names as
// views and tests know them ("IsBusy"); they are string literals, so the views stay valid.
class ViewModelBase : public QObject {
    Q_OBJECT
public:
    explicit ViewModelBase(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void PropertyChanging(std::string_view name);
    void PropertyChanged(std::string_view name);

protected:
    // Equal value: nothing. Otherwise changing, store, changed; tells whether it changed.
    template <class T, class U>
    bool SetProperty(T& field, U&& value, std::string_view name)
    {
        if (field == value)
            return false;
        emit PropertyChanging(name);
        field = std::forward<U>(value);
        emit PropertyChanged(name);
        return true;
    }

    // For computed properties and for announcements a setter makes about another property.
    void OnPropertyChanging(std::string_view name) { emit PropertyChanging(name); }
    void OnPropertyChanged(std::string_view name) { emit PropertyChanged(name); }
};

} // namespace Tessary::Platform::Mvvm
