#pragma once

#include <QString>

class AppLocalizations;
class QWidget;

// A figure on show as assistive technology reads it: its name says what it is ("Average
// pressure"), its description carries the figure in words, with its unit and band where it has
// them ("2310 of 4095, green, medium pressure"). The widget is marked with the dynamic property
// `varnelo.value`, so that a label showing the figure keeps this name instead of taking its text
// as its name. Called again whenever the figure or the language changes.
void setAccessibleValue(QWidget *widget, const QString &name, const QString &description);

// Whether `widget` was given its name and description by setAccessibleValue.
bool isAccessibleValue(const QWidget *widget);

// A fixed text that holds digits without being a figure ("8x8 pressure map", "0 low" under the
// colour scale): read as written, it needs no description.
void markFixedText(QWidget *widget);

// A pressure figure in words: "2310 of 4095, green, medium pressure".
QString pressureInWords(int value, const AppLocalizations &l10n);

// A clinical temperature in words with its grade, "37.4 °C, elevated temperature", or "No reading"
// for a sensor that is not valid.
QString temperatureInWords(double celsius, bool valid, const AppLocalizations &l10n);
