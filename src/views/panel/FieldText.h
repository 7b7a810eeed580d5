// Narrow boxes show the start of a long number: its sign and leading digits, never only
// its last decimals ("879.9092" for 2879.9092).
#pragma once

class QLineEdit;

// From now on the box shows the start of its text whenever the program writes it and
// whenever the user leaves it; typing keeps its cursor.
void KeepStartInView(QLineEdit* edit);
