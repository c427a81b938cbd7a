#pragma once
#include "forms/application.h"
#include "forms/form.h"

namespace morl {

// The configuration dialog. For now a plain window of its own class, so that start-up
// creates it in the right order and it can be the main window of configuration mode.
class Tconfigscreen : public TForm {
public:
    explicit Tconfigscreen(TApplication& application);
    std::string ClassName() const override { return "Tconfigscreen"; }
};

extern Tconfigscreen* configscreen;

}  // namespace morl
