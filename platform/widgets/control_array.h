#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace dedurovaz {

// Copies what a loaded element of a control array takes over from element
// 0: place and size, font, palette, style sheet, focus policy and enabled
// state, and for labels, text boxes and buttons also their text, alignment
// and maximum length. Visibility is not copied: a new element starts hidden.
void copyControlProperties(const QWidget &from, QWidget &to);
void copyControlProperties(const QLabel &from, QLabel &to);
void copyControlProperties(const QLineEdit &from, QLineEdit &to);
void copyControlProperties(const QAbstractButton &from, QAbstractButton &to);

// A control array: controls of one kind addressed by index. Element 0 is
// given at construction and stays for the array's whole life; load(i)
// creates element i as a hidden copy of element 0, with the same parent,
// and unload(i) destroys it. Addressing an element that is not loaded, or
// loading one twice, is a programmer's error and throws std::out_of_range
// or std::logic_error naming the array and the index. The widgets belong to
// their Qt parent; unload must not be called from a handler of the element
// being unloaded.
template <typename T>
class ControlArray {
public:
    using Factory = std::function<T *(const T &element0)>;

    ControlArray(QString name, T &element0, Factory factory = copyOf)
        : name_(std::move(name)), factory_(std::move(factory)), elements_{&element0}
    {
    }

    T &at(int index) const
    {
        if (!isLoaded(index))
            throw std::out_of_range(describe(index) + " is not loaded");
        return *elements_[static_cast<std::size_t>(index)];
    }

    bool isLoaded(int index) const
    {
        return index >= 0 && index < static_cast<int>(elements_.size()) &&
               !elements_[static_cast<std::size_t>(index)].isNull();
    }

    T &load(int index)
    {
        if (index < 0)
            throw std::out_of_range(describe(index) + " cannot exist");
        if (isLoaded(index))
            throw std::logic_error(describe(index) + " is already loaded");
        if (index >= static_cast<int>(elements_.size()))
            elements_.resize(static_cast<std::size_t>(index) + 1);
        T *element = factory_(*elements_[0]);
        element->hide();
        elements_[static_cast<std::size_t>(index)] = element;
        return *element;
    }

    void unload(int index)
    {
        if (index == 0)
            throw std::logic_error(describe(index) + " cannot be unloaded");
        if (!isLoaded(index))
            throw std::out_of_range(describe(index) + " is not loaded");
        delete elements_[static_cast<std::size_t>(index)].data();
        elements_[static_cast<std::size_t>(index)] = nullptr;
    }

    // The highest loaded index (0 when only element 0 is loaded).
    int upperBound() const
    {
        int bound = 0;
        for (int i = 0; i < static_cast<int>(elements_.size()); ++i)
            if (isLoaded(i))
                bound = i;
        return bound;
    }

    static T *copyOf(const T &element0)
    {
        auto *copy = new T(element0.parentWidget());
        copyControlProperties(element0, *copy);
        return copy;
    }

private:
    std::string describe(int index) const
    {
        return "control array " + name_.toStdString() + ": element " + std::to_string(index);
    }

    QString name_;
    Factory factory_;
    std::vector<QPointer<T>> elements_;
};

} // namespace dedurovaz
