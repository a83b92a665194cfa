// The number field of the dialogs: a line edit that accepts only the
// characters of a number or a short expression, keeps the exact value the
// program put in until the user types, evaluates what was typed (numbers,
// "p" for pi, + - * / ^ and parentheses) and reports a bad entry once.
//
// Texts cross to the core in its code page; the typed "." becomes the
// decimal separator the user sees. Symbols draw with an ordinary font here,
// so "^" stays "^".
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>

class SmartEdit : public QLineEdit {
public:
    // allowed null: the number characters; a set without the decimal
    // separator makes an integer field. escapeToMain sends Escape's focus to
    // the main window.
    explicit SmartEdit(const char* allowed = nullptr, bool escapeToMain = false, QWidget* parent = nullptr);


    // With exchange a bad entry shows its message, puts the stored value back
    // when the text was empty, keeps the focus here and fails.
    virtual bool GetValueFloat(float* value, bool exchange);
    virtual bool GetValue(double* value, bool exchange);
    virtual void SetValue(double value);

    void SetQuiet(bool quiet) { m_quiet = quiet; }
    void SetSelectOnClick(bool on) { m_selectOnClick = on; }
    const std::string& Allowed() const { return m_allowed; }
    bool Modified() const { return m_modified; }
    // Run after each change the user made (the owner's refresh); a dialog
    // base owner makes a live save instead when this is empty.
    std::function<void()> onNumberChanged;

    // The set of a new field: the separator, then the digits, ".", the
    // operators, the parentheses and "p".
    static std::string DefaultAllowed(char separator);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnEdited();
    bool Parses(double* value) const;
    bool ValidationSuppressed() const;
    void SelectAllLater();

    double m_stored = 0;
    bool m_modified = false;
    bool m_quiet = false;
    bool m_selectOnClick = false;
    bool m_filtering = false;
    std::string m_allowed;
    bool m_escapeToMain;
};
