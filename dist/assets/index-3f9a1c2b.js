const status = document.getElementById("status");
if (status) {
  status.textContent = "The script has run" + (window.isVelto ? " inside the desktop client." : ".");
}
//# sourceMappingURL=index-3f9a1c2b.js.map
