// Optional comfort: the pages work without it. Times are shown in the browser's own
// form and time zone.
document.querySelectorAll('time[datetime]').forEach(function (time) {
  var date = new Date(time.getAttribute('datetime'));
  if (!isNaN(date)) {
    time.title = time.textContent;
    time.textContent = date.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
  }
});
