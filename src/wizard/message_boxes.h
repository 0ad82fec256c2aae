#pragma once
// Shows the program's messages as real modal boxes.
void installMessageBoxes();
