;(function () {
  __TEMPLATE_freeze_prototype__
  __TEMPLATE_freeze__
  __TEMPLATE_ipc_router__
  __TEMPLATE_core__
  __TEMPLATE_event_dispatch__
})()
