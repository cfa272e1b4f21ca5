// The window-description compiler: reads the layout text format and writes the C++ that builds
// the described form through toolkit::TLayoutBuilder. Portable: it runs on the build machine.
//
//   # a comment line
//   TZarSetup ZarSetup              the form itself: its class name and its name, first
//     ClientWidth = 550             properties, one per line: Name = value
//   font F1                         a named font, used as  Font = F1
//     Name = "MS Sans Serif"
//     Height = 15
//   TPanel Panel1 in GP             a component, its name, its parent (the form when left out)
//     Bounds = 0 238 550 30
//
// Values: "text" (escapes \" \\ \r \n \t \uXXXX), integers (-12, 0x1F), identifiers (alTop,
// clBtnFace, true), several of them separated by blanks (Bounds = 0 238 550 30,
// Items = "English" "Russian"), and sets in brackets ([fsBold, fsUnderline]).
//
// Class names and identifiers are the C++ ones: `P = v` becomes `component.SetP(v)` and the
// C++ compiler checks that the class has that setter and the value its type. Positions, sizes
// and font heights are design pixels at 120 pixels per inch, scaled when the form is built.
// Every statement carries a #line of its description line, so compile errors point there.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::tools {

struct LayoutOptions {
  std::string SourceName;             // the description's file, as errors and #line name it
  std::string FormClass;              // the form class whose BuildLayout is written
  std::string Namespace;              // where that class is declared ("zarvo::ui"); may be empty
  std::vector<std::string> Includes;  // headers declaring the form and the classes used
  std::vector<std::string> Usings;    // namespaces whose names the description uses
  bool Fields = false;                // assign each component to the form's member of its name
};

// A description that cannot be compiled: its line and what is wrong with it.
class LayoutError : public std::runtime_error {
public:
  LayoutError(const std::string& source, int line, const std::string& problem);
  int Line() const { return FLine; }
  const std::string& Problem() const { return FProblem; }

private:
  int FLine;
  std::string FProblem;
};

// The C++ source of `FormClass::BuildLayout(zarvo::toolkit::TLayoutBuilder& Layout)`.
std::string GenerateLayout(std::string_view description, const LayoutOptions& options);

}  // namespace zarvo::tools
