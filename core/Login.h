#pragma once

class QWidget;

namespace core {

// Shows the login dialog (TFInitCli) modally. True when an operator has logged in: the
// operator globals (GOperCode, GOperNick, GOperShortName, GRights, GOperDeps) are set then.
// The start-up and the main menu's " Регистрация " call it, then TFMain::SetRights.
//
// Defined beside the login dialog (core/TFInitCli.cpp or a file of its author's), not here.
bool runLogin(QWidget *parent);

} // namespace core
