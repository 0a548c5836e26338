// Interim: the chat line's focus and submission, until the chat input
// comes; the mouse lock and the tome's opening and closing are the input
// routing's (client/main/input_routing.cpp).
#pragma once


namespace tw {

// Gives the chat line focus (clearing held input, writing the prefill) or
// takes it away (clearing the history cursor); stamps the chat activity.
void set_chat_focus(bool focus, const char* prefill);
// Interim: the line joins the history and is cleared; sending it is the
// session's.
void submit_chat_input();

}  // namespace tw
