#include "platform/ui/ItemsHost.h"

#include <QVBoxLayout>

namespace Tessary::Platform::Ui {

namespace {

// Showing a child of a visible window lays out at once every layout above it that has changed,
// so views added one by one would lay out the whole window once per view. The host's layout
// waits while they are added and then lays them all out in one pass.
class HeldLayout {
public:
    explicit HeldLayout(QLayout* layout) : m_layout(layout), m_enabled(layout->isEnabled()) { layout->setEnabled(false); }
    ~HeldLayout()
    {
        m_layout->setEnabled(m_enabled);
        m_layout->invalidate();
    }
    HeldLayout(const HeldLayout&) = delete;
    HeldLayout& operator=(const HeldLayout&) = delete;

private:
    QLayout* m_layout;
    bool m_enabled;
};

} // namespace

ItemsHost::ItemsHost(Mvvm::ObservableListBase* list, std::function<QWidget*(int)> make, int spacing, QWidget* parent)
    : QWidget(parent), m_list(list), m_make(std::move(make)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    connect(list, &Mvvm::ObservableListBase::Inserted, this, &ItemsHost::Insert);
    connect(list, &Mvvm::ObservableListBase::Removed, this, &ItemsHost::Remove);
    connect(list, &Mvvm::ObservableListBase::Reset, this, &ItemsHost::Rebuild);
    connect(list, &Mvvm::ObservableListBase::Replaced, this, [this](int index) {
        Remove(index, index);
        Insert(index, index);
    });
    Rebuild();
}

int ItemsHost::Count() const
{
    return m_layout->count();
}

QWidget* ItemsHost::ViewAt(int index) const
{
    QLayoutItem* item = m_layout->itemAt(index);
    return item ? item->widget() : nullptr;
}

void ItemsHost::Insert(int first, int last)
{
    const HeldLayout held(m_layout);
    // Shown at once rather than on the layout's queued show, so a view is there when its item is.
    for (int index = first; index <= last; ++index) {
        QWidget* view = m_make(index);
        m_layout->insertWidget(index, view);
        view->show();
    }
    emit ItemsChanged();
}

void ItemsHost::Remove(int first, int last)
{
    for (int index = last; index >= first; --index) {
        QLayoutItem* item = m_layout->takeAt(index);
        if (!item)
            continue;
        delete item->widget();
        delete item;
    }
    emit ItemsChanged();
}

void ItemsHost::Rebuild()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const HeldLayout held(m_layout);
    const int count = m_list ? m_list->Count() : 0;
    for (int index = 0; index < count; ++index) {
        QWidget* view = m_make(index);
        m_layout->addWidget(view);
        view->show();
    }
    emit ItemsChanged();
}

} // namespace Tessary::Platform::Ui
