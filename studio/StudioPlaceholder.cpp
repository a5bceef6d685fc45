// Placeholder so the studio library always has a source; removed once the studio has forms.
